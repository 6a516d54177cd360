#!/bin/bash
# Sets up, builds and starts Vestra on the embedded (SQLite) database: a plain
# optimised build in build/ (the tests build their own, see scripts/test.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VESTRA_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/install-deps.sh"
if command -v ccache >/dev/null 2>&1; then
    export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
    export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
fi
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTRA_WERROR=OFF -DVESTRA_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
exec "$BUILD/app/vestra" "$@"
