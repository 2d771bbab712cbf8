#!/usr/bin/env bash
# Builds the .deb of a finished build folder, unpacks it into a scratch root
# (as dpkg would install it, without touching the system) and runs the
# installed programs from there.
#   packaging/test_package.sh BUILD_DIR SCRATCH_DIR
set -eu
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/out"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

(cd "$scratch/out" && cpack -G DEB --config "$build/CPackConfig.cmake" >cpack.log 2>&1) ||
    { cat "$scratch/out/cpack.log"; fail "cpack could not build the package"; }
deb=$(ls "$scratch"/out/*.deb)
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case "$depends" in
*-dev*) fail "the package depends on a development package" ;;
esac
for lib in libqt6widgets6 libftdi1-2 qt6-qpa-plugins; do
    case "$depends" in *"$lib"*) ;; *) fail "Depends lacks $lib" ;; esac
done

root="$scratch/root"
# The simulated bench keeps its memory in the state folder: a scratch one.
export XDG_STATE_HOME="$scratch/state"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/zazodur usr/bin/zazodur-cli \
    usr/share/zazodur/locale/de/LC_MESSAGES/default.mo \
    usr/share/zazodur/locale/en/LC_MESSAGES/default.mo \
    usr/share/applications/zazodur.desktop \
    usr/share/icons/hicolor/scalable/apps/zazodur.svg \
    usr/lib/udev/rules.d/60-zazodur-adapters.rules; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done

# The command line: the German search report, and the English one, which
# shows that the installed program finds its catalogs under share/.
out=$("$root/usr/bin/zazodur-cli" --simulate list) || fail "zazodur-cli --simulate list failed"
echo "$out"
grep -q "Ports gefunden" <<<"$out" || fail "no German search report"
out=$("$root/usr/bin/zazodur-cli" --lang en --simulate list) || fail "zazodur-cli --lang en failed"
grep -q "Ports gefunden" <<<"$out" && fail "the English catalog was not found from the installed program"

# The window, offscreen, ends by itself once it is shown.
QT_QPA_PLATFORM=offscreen timeout 60 "$root/usr/bin/zazodur" --simulate --quit-when-shown ||
    fail "the installed window program did not show its window"
echo "package ok"
