#!/usr/bin/env bash
# Builds ZI-Zazodur with its tests and runs the whole suite headless.
set -eu
zazodur_root=$(cd "$(dirname "$0")/.." && pwd)
. "$zazodur_root/scripts/deps.sh"
zazodur_install_deps
zazodur_build "$zazodur_root/build" -DZAZODUR_BUILD_TESTS=ON
cd "$zazodur_root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
