#!/usr/bin/env bash
# Cross-builds zazodur-cli for 64-bit Windows with MinGW-w64 into
# build-windows/ and checks that the program runs on its own.
#
#   scripts/build-windows.sh [--tests] [CMAKE OPTIONS...]
#
# build-windows/bin/ then holds zazodur-cli.exe and its catalogs
# (locale/<lang>/LC_MESSAGES/default.mo): copy the folder to the Windows
# machine as it is. --tests builds the test programs as well (run them with
# ctest in build-windows/, which starts each through wine64).
set -eu
zazodur_root=$(cd "$(dirname "$0")/.." && pwd)
. "$zazodur_root/scripts/deps.sh"

tests=OFF
if [ "${1:-}" = "--tests" ]; then
    tests=ON
    shift
fi
zazodur_install_packages $zazodur_windows_packages
zazodur_build "$zazodur_root/build-windows" \
    -DCMAKE_TOOLCHAIN_FILE="$zazodur_root/cmake/mingw-w64-x86_64.cmake" \
    -DZAZODUR_BUILD_TESTS=$tests "$@"

bin=$zazodur_root/build-windows/bin
exe=$bin/zazodur-cli.exe
# The shipped program carries no debug information (28 MB with it).
x86_64-w64-mingw32-strip --strip-debug "$exe"

# Only the system's DLLs: the C++ runtime is linked in, and the adapter
# library (ftd2xx.dll) is loaded when a command first needs it.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
foreign=$(echo "$imports" | grep -viE '^(kernel32|user32|advapi32|shell32|ole32|oleaut32|msvcrt|ucrtbase|ws2_32|bcrypt|setupapi|api-ms-win-.*)\.dll$' || true)
if [ -n "$foreign" ]; then
    echo "zazodur-cli.exe needs DLLs that Windows does not have:" $foreign >&2
    exit 1
fi
for catalog in "$bin"/locale/*/LC_MESSAGES/default.mo; do
    [ -f "$catalog" ] || { echo "No catalogs in $bin/locale" >&2; exit 1; }
done
echo "$exe ($(stat -c %s "$exe") bytes), imports:" $imports
