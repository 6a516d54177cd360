#!/bin/sh
# Runs a command as on a plain Debian desktop without Qt: in a private mount
# namespace the system's library folder shows only the libraries named in
# the list (and its sub-folders, except Qt's plugins), and Qt's shared files
# are hidden. Nothing outside the namespace changes.
#
#   unshare -rm sh without-system-qt.sh <system-libraries.txt> <scratch folder> <command> [arguments]
#
# The command keeps this process (exec), so its process id is unshare's.
set -eu
list=$1
scratch=$2
shift 2
libs=/usr/lib/$(uname -m)-linux-gnu
[ -d "$libs" ] || { echo "no library folder $libs" >&2; exit 2; }

mkdir -p "$scratch/system" "$scratch/shown"
mount --bind "$libs" "$scratch/system"
mount -t tmpfs tmpfs "$scratch/shown"
for entry in "$scratch/system"/*; do
    name=${entry##*/}
    if [ -d "$entry" ] && [ "$name" != qt6 ]; then
        ln -s "$entry" "$scratch/shown/$name"
    fi
done
sed -e 's/#.*//' -e 's/[[:space:]]//g' "$list" | while read -r name; do
    if [ -n "$name" ] && [ -e "$scratch/system/$name" ]; then
        ln -s "$scratch/system/$name" "$scratch/shown/$name"
    fi
done
for hidden in /usr/share/qt6 /usr/lib/qt6; do
    if [ -d "$hidden" ]; then
        mount -t tmpfs tmpfs "$hidden"
    fi
done
# From here on only the listed libraries load.
mount --bind "$scratch/shown" "$libs"
unset LD_LIBRARY_PATH LD_PRELOAD QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH
exec "$@"
