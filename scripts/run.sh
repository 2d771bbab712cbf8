#!/usr/bin/env bash
# Builds ZI-Zazodur and starts the window. Without an FTDI adapter attached
# (USB vendor 0403) it starts on the simulated bench. Extra arguments go to
# the program.
set -eu
zazodur_root=$(cd "$(dirname "$0")/.." && pwd)
. "$zazodur_root/scripts/deps.sh"
zazodur_install_deps
zazodur_build "$zazodur_root/build" -DZAZODUR_BUILD_TESTS=OFF

args=("$@")
if [ ${#args[@]} -eq 0 ] && ! grep -qs '^0403$' /sys/bus/usb/devices/*/idVendor; then
    echo "No FTDI adapter attached: starting on the simulated bench."
    args=(--simulate)
fi
exec "$zazodur_root/build/bin/zazodur" "${args[@]}"
