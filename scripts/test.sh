#!/bin/bash
# Sets up, builds and runs every test: on SQLite always, and on PostgreSQL
# through a throwaway cluster that this script starts and stops itself.
#
# The tests get a build directory of their own (build-test), built with
# warnings as errors and with AddressSanitizer and UndefinedBehaviorSanitizer:
# any sanitizer report, leak included, fails its test. CI=1 makes a missing
# PostgreSQL server fail the run instead of leaving its rows out.
# Extra arguments go to ctest (e.g. -R tst_dataset).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VESTRA_TEST_BUILD_DIR:-$ROOT/build-test}"

"$ROOT/scripts/install-deps.sh"
if command -v ccache >/dev/null 2>&1; then
    export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
    export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
fi
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTRA_WERROR=ON -DVESTRA_SANITIZE=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

# --- throwaway PostgreSQL cluster -------------------------------------------
PGBIN="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)"
PGDIR="$(mktemp -d /tmp/vestra-pg.XXXXXX)"
PGPORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null || echo 55433)"
as_pg() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
PGUSER_NAME="$( [ "$(id -u)" -eq 0 ] && echo postgres || id -un )"
[ "$(id -u)" -eq 0 ] && chown postgres "$PGDIR"
cleanup() {
    as_pg "$PGBIN/pg_ctl" -D "$PGDIR/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$PGDIR"
}
trap cleanup EXIT
as_pg "$PGBIN/initdb" -D "$PGDIR/data" -U "$PGUSER_NAME" --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
as_pg "$PGBIN/pg_ctl" -D "$PGDIR/data" -l "$PGDIR/server.log" -w \
    -o "-p $PGPORT -k $PGDIR -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
    start >/dev/null
export VESTRA_TEST_PG="Provider=PostgreSQL;Password=;User ID=$PGUSER_NAME;Initial Catalog=postgres;Data Source=127.0.0.1:$PGPORT"
echo "PostgreSQL test server on port $PGPORT"

# --- tests ------------------------------------------------------------------
export CI="${CI:-1}"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD"
ctest --output-on-failure -j"$(nproc)" "$@"

# --- the keyboard walk in a plain build -------------------------------------
# A box or picker opened while a grid cell's editor commits only warns under
# the sanitizers, but ends a plain build: the whole run (no arguments) also
# walks the document windows' cell checks in the plain optimised build.
if [ "$#" -eq 0 ]; then
    PLAIN="${VESTRA_PLAIN_BUILD_DIR:-$ROOT/build}"
    cmake -S "$ROOT" -B "$PLAIN" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTRA_WERROR=OFF -DVESTRA_SANITIZE=OFF >/dev/null
    cmake --build "$PLAIN" -j"$(nproc)" --target tst_cellchecks
    (cd "$PLAIN" && ctest --output-on-failure -R '^tst_cellchecks$')
fi
