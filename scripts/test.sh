#!/usr/bin/env bash
# Builds ZI-Zazodur with its tests and runs the whole suite headless, then
# again under the sanitizers, then each fuzzing harness for a few seconds.
set -eu
zazodur_root=$(cd "$(dirname "$0")/.." && pwd)
. "$zazodur_root/scripts/deps.sh"
zazodur_install_deps
# Every C++ source as .clang-format lays it out (the build folders aside).
(cd "$zazodur_root" && find app backends bench cli core fuzz tests \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format-14 --dry-run --Werror)
# Every include as docs/hacking.md allows it (core's floors among it).
"$zazodur_root/scripts/check-includes.sh"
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

# The command line for Windows, cross-built and tested under Wine.
if [ -x /usr/lib/wine/wine64 ]; then
    "$zazodur_root/scripts/test-windows.sh"
fi
