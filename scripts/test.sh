#!/usr/bin/env bash
# Builds ZI-Zazodur with its tests and runs the whole suite headless, then
# again under the sanitizers, then each fuzzing harness for a few seconds.
set -eu
zazodur_root=$(cd "$(dirname "$0")/.." && pwd)
. "$zazodur_root/scripts/deps.sh"
zazodur_install_deps
zazodur_build "$zazodur_root/build" -DZAZODUR_BUILD_TESTS=ON
cd "$zazodur_root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"

# The same suite again under AddressSanitizer and UBSan: any report fails it
# (the build runs the test programs too, to list their tests).
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export LSAN_OPTIONS="suppressions=$zazodur_root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
zazodur_build "$zazodur_root/build-asan" -DZAZODUR_BUILD_TESTS=ON -DZAZODUR_SANITIZE=ON
cd "$zazodur_root/build-asan"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"

# Each fuzzing harness for a few seconds from its seeds.
"$zazodur_root/fuzz/run.sh" "${ZAZODUR_FUZZ_SECONDS:-5}"

# The command line for Windows, cross-built with MinGW-w64, and its tests
# run through Wine in a prefix of this run's own (no Mono or Gecko download;
# one wineserver for all test programs, ended with the stage).
if [ -x /usr/lib/wine/wine64 ]; then
    export WINEPREFIX="$zazodur_root/build/wineprefix" WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    rm -rf "$WINEPREFIX"
    /usr/lib/wine/wine64 wineboot -i
    wineserver -p
    trap 'wineserver -k || true' EXIT
    "$zazodur_root/scripts/build-windows.sh" --tests
    cd "$zazodur_root/build-windows"
    ctest --output-on-failure -j "$(nproc)"
    # The same commands print the same on Linux and on Windows.
    cd "$zazodur_root/build"
    ctest --output-on-failure -R '^WindowsSameOutput$'
    wineserver -k || true
fi
