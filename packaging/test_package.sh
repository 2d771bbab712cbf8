#!/usr/bin/env bash
# Builds the two .debs of a finished build folder, unpacks them into a
# scratch root (as dpkg would install them, without touching the system) and
# runs the installed programs from there; checks the manual pages, the bash
# completion and the metadata, and runs lintian when it is installed.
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
    { cat "$scratch/out/cpack.log"; fail "cpack could not build the packages"; }
cli_deb=$(ls "$scratch"/out/zazodur-cli_*.deb) || fail "no zazodur-cli package"
gui_deb=$(ls "$scratch"/out/zazodur_*.deb) || fail "no zazodur package"
echo "packages: $(basename "$cli_deb") $(basename "$gui_deb")"

# Dependencies: the command line pulls in no Qt; the window needs the
# command line's package of the same version and Qt.
cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
gui_depends=$(dpkg-deb -f "$gui_deb" Depends)
echo "zazodur-cli Depends: $cli_depends"
echo "zazodur Depends: $gui_depends"
case "$cli_depends $gui_depends" in
*-dev*) fail "a package depends on a development package" ;;
esac
case "$cli_depends" in
*qt* | *Qt*) fail "zazodur-cli depends on Qt" ;;
esac
case "$cli_depends" in *libftdi1-2*) ;; *) fail "zazodur-cli's Depends lacks libftdi1-2" ;; esac
version=$(dpkg-deb -f "$cli_deb" Version)
for dep in "zazodur-cli (= $version)" libqt6widgets6 qt6-qpa-plugins; do
    case "$gui_depends" in *"$dep"*) ;; *) fail "zazodur's Depends lacks $dep" ;; esac
done
for deb in "$cli_deb" "$gui_deb"; do
    maintainer=$(dpkg-deb -f "$deb" Maintainer)
    [ "$maintainer" = "ZI-Zazodur maintainers <zazodur@vandrel-electronic.invalid>" ] ||
        fail "$(basename "$deb"): maintainer $maintainer"
done

root="$scratch/root"
# The simulated bench keeps its memory in the state folder: a scratch one.
export XDG_STATE_HOME="$scratch/state"
dpkg-deb -x "$cli_deb" "$root"
for file in usr/bin/zazodur-cli \
    usr/share/zazodur/locale/de/LC_MESSAGES/default.mo \
    usr/share/zazodur/locale/en/LC_MESSAGES/default.mo \
    usr/lib/udev/rules.d/60-zazodur-adapters.rules \
    usr/share/bash-completion/completions/zazodur-cli \
    usr/share/metainfo/invalid.vandrel_electronic.zazodur_cli.metainfo.xml \
    usr/share/man/man1/zazodur-cli.1.gz usr/share/man/de/man1/zazodur-cli.1.gz \
    usr/share/doc/zazodur-cli/copyright usr/share/doc/zazodur-cli/changelog.gz; do
    [ -f "$root/$file" ] || fail "zazodur-cli lacks /$file"
done
if dpkg-deb -c "$cli_deb" | grep -E 'usr/bin/zazodur$|share/applications'; then
    fail "zazodur-cli holds the window's files"
fi
if ldd "$root/usr/bin/zazodur-cli" | grep -i qt; then
    fail "zazodur-cli is linked against Qt"
fi

# The command line alone: the German search report, and the English one,
# which shows that the installed program finds its catalogs under share/
# and chooses the plural form.
cli="$root/usr/bin/zazodur-cli"
out=$("$cli" --simulate list) || fail "zazodur-cli --simulate list failed"
echo "$out"
grep -q "^1 Ports gefunden:" <<<"$out" || fail "no German search report"
out=$("$cli" --lang en --simulate list) || fail "zazodur-cli --lang en failed"
grep -q "^1 port found:" <<<"$out" || fail "no English singular in: $out"
out=$(ZAZODUR_LANG=en "$cli" --help) || fail "zazodur-cli --help failed"
grep -q "ZAZODUR_LANG" <<<"$out" || fail "zazodur-cli --help does not mention ZAZODUR_LANG"
grep -q "^Usage:" <<<"$out" || fail "zazodur-cli --help is not English under ZAZODUR_LANG=en"

dpkg-deb -x "$gui_deb" "$root"
for file in usr/bin/zazodur usr/share/applications/zazodur.desktop \
    usr/share/icons/hicolor/scalable/apps/zazodur.svg \
    usr/share/metainfo/invalid.vandrel_electronic.zazodur.metainfo.xml \
    usr/share/man/man1/zazodur.1.gz usr/share/man/de/man1/zazodur.1.gz \
    usr/share/doc/zazodur/copyright usr/share/doc/zazodur/changelog.gz; do
    [ -f "$root/$file" ] || fail "zazodur lacks /$file"
done

# The window: help and version without a display, a wrong option ends with
# status 2 and a line on stderr (no box), and the window shows offscreen.
win="$root/usr/bin/zazodur"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$win" --lang en --help) || fail "zazodur --help failed"
grep -q "ZAZODUR_LANG" <<<"$out" || fail "zazodur --help does not mention ZAZODUR_LANG"
grep -q "^Usage:" <<<"$out" || fail "zazodur --help is not English with --lang en"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$win" --help) || fail "zazodur --help failed"
grep -q "^Aufruf:" <<<"$out" || fail "zazodur --help is not German by default"
[ "$("$win" --version)" = "zazodur $version" ] || fail "zazodur --version: $("$win" --version)"
status=0
QT_QPA_PLATFORM=offscreen timeout 60 "$win" --no-such-option >"$scratch/win.out" 2>"$scratch/win.err" ||
    status=$?
[ "$status" = 2 ] || fail "zazodur with a wrong option ended with $status, not 2"
grep -q -- "--no-such-option" "$scratch/win.err" || fail "zazodur named no wrong option on stderr"
[ ! -s "$scratch/win.out" ] || fail "zazodur wrote to stdout on a wrong option"
QT_QPA_PLATFORM=offscreen timeout 60 "$win" --simulate --quit-when-shown ||
    fail "the installed window program did not show its window"

# Manual pages: man renders them without a warning.
for page in "$root"/usr/share/man/man1/*.1.gz "$root"/usr/share/man/de/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns on ${page#"$root"}: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q -- "--simulate" ||
        fail "${page#"$root"} does not describe --simulate"
done
# Umlauts survive in the German pages.
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/de/man1/zazodur-cli.1.gz" 2>/dev/null |
    grep -q "Prüfplatz" || fail "the German manual page loses its umlauts"

# Bash completion: commands, options and the port-IDs of the list.
completion="$root/usr/share/bash-completion/completions/zazodur-cli"
if [ -f /usr/share/bash-completion/bash_completion ]; then
    complete_words() {
        PATH="$root/usr/bin:$PATH" bash -c '
            source /usr/share/bash-completion/bash_completion
            source "$1"; shift
            COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
            COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
            _zazodur_cli zazodur-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
            printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
    }
    port_id=$("$cli" --simulate list | sed -n 's/^1\. port-ID: //p')
    [ "$(complete_words zazodur-cli --simulate --port "")" = "$port_id" ] ||
        fail "completion does not offer the port-ID $port_id"
    # The commands offered are the ones the help lists.
    listed=$("$cli" --lang en --help | sed -n '/^Commands:$/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p' | sort)
    offered=$(complete_words zazodur-cli "" | sort)
    [ -n "$listed" ] && [ "$listed" = "$offered" ] ||
        fail "completion offers $(echo $offered), the help lists $(echo $listed)"
    complete_words zazodur-cli --simulate ve | grep -qx "verify" || fail "completion lacks verify"
    complete_words zazodur-cli --st | grep -qx -- "--stay" || fail "completion lacks --stay"
    complete_words zazodur-cli read --s | grep -qx -- "--save" || fail "completion lacks read --save"
    [ "$(complete_words zazodur-cli --lang=e)" = "en" ] || fail "completion lacks --lang=en"
    complete_words zazodur-cli --simulate "" | grep -qx "list" ||
        fail "completion offers no command after --simulate"
else
    echo "bash-completion is not installed: completion not checked"
fi

if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml ||
        fail "appstreamcli rejects the metadata"
else
    echo "appstreamcli is not installed: metadata not checked"
fi

# lintian: no error and no warning; the remaining infos are listed.
if command -v lintian >/dev/null; then
    for deb in "$cli_deb" "$gui_deb"; do
        report=$(lintian -EvIL +pedantic --tag-display-limit 0 "$deb" 2>&1) ||
            { echo "$report"; fail "lintian failed on $(basename "$deb")"; }
        echo "$report"
        if grep -E '^[EW]: ' <<<"$report"; then
            fail "lintian reports errors or warnings on $(basename "$deb")"
        fi
    done
else
    echo "lintian is not installed: packages not checked by lintian"
fi
echo "packages ok"
