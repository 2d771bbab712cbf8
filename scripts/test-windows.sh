#!/usr/bin/env bash
# The Windows stage of test.sh: cross-builds the command line and its tests
# with MinGW-w64 (build-windows/), runs them through Wine in a prefix of this
# run's own (no Mono or Gecko download; one wineserver for all test
# programs, ended with the stage), then checks that the Linux build in
# build/ and the Windows build print and write the same.
set -eu
zazodur_root=$(cd "$(dirname "$0")/.." && pwd)
. "$zazodur_root/scripts/deps.sh"
zazodur_install_packages $zazodur_windows_packages

export WINEPREFIX="$zazodur_root/build/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# The server first, so that it is the one kept running (a second -p fails).
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 </dev/null
# Wine ends its service processes when the last program in the prefix ends
# and starts them again with the next one, which then hands them its own
# standard output: ctest would wait for the end of that pipe until the
# services go. A command prompt reading input that never comes keeps one
# program alive, so the services started here stay, away from ctest.
mkfifo "$WINEPREFIX/keep"
/usr/lib/wine/wine64 cmd.exe /k <"$WINEPREFIX/keep" >/dev/null 2>&1 &
exec 9>"$WINEPREFIX/keep"  # its input, open and empty until this script ends

"$zazodur_root/scripts/build-windows.sh" --tests
cd "$zazodur_root/build-windows"
ctest --output-on-failure -j "$(nproc)"

# The same commands print the same on Linux and on Windows.
if [ -f "$zazodur_root/build/CTestTestfile.cmake" ]; then
    cd "$zazodur_root/build"
    ctest --output-on-failure -R '^WindowsSameOutput$'
fi
