#!/bin/sh
# Installs the Debian packages that building, running and testing Vestra need.
# Idempotent: does nothing (and says nothing) when everything is present.
set -e
PACKAGES="build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev \
qt6-svg-dev libqt6svg6 libxlsxwriter-dev libfreexl-dev libquazip1-qt6-dev libcurl4-openssl-dev libsodium-dev postgresql-client python3-aiosmtpd \
postgresql postgresql-contrib xvfb xauth fonts-noto-cjk poppler-utils qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n \
libzip-dev zlib1g-dev dpkg-dev fakeroot file lintian desktop-file-utils python3"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "Missing packages:$missing" >&2
        echo "Run scripts/install-deps.sh as root (or install sudo) to install them." >&2
        exit 1
    fi
    SUDO="sudo"
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
