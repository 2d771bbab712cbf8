#!/usr/bin/env bash
# Runs the Linux build of zazodur-cli and the Windows build (under Wine) with
# the same arguments on copies of the same bench, settings and firmware
# files, and compares standard output, standard error, exit status, the
# --trace files and every file the commands wrote. File names with umlauts
# check that arguments and paths stay UTF-8 on both sides.
#
# Usage: same_output.sh LINUX_CLI WINDOWS_EXE FIXTURES_DIR [KEEP_DIR]
# Exits 77 (skipped) when the Windows build or Wine is missing.
set -u
linux_cli=$(realpath "$1")
windows_exe=$(realpath "$2")
fixtures=$(realpath "$3")
keep=${4:-}
wine=${ZAZODUR_WINE64:-/usr/lib/wine/wine64}
wine_run=$(realpath "$(dirname "$0")/../../../scripts/wine-run.sh")
if [ ! -x "$wine" ] || [ ! -f "$windows_exe" ]; then
    echo "skipped: no $windows_exe or no $wine"
    exit 77
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

work=${keep:-$(mktemp -d)}
[ -n "$keep" ] || trap 'rm -rf "$work"' EXIT
rm -rf "$work/linux" "$work/windows"

# One list of runs: the arguments of each, separated by lines of "--".
runs=(
    list --
    connect --
    read --
    read --save "Gerät Größe.ini" --
    read --save "Gerät Größe.ini" --
    send --yes "Einstellungen Größe.ini" --
    --json connect --
    flash --yes "firmware.hex" --
    --port 4000000001 connect --
    hex "firmware.hex" --bin "Abbild Ä.bin" --
)

for side in linux windows; do
    dir=$work/$side
    mkdir -p "$dir"
    cp "$fixtures/bench.ini" "$dir/bench.ini"
    cp "$fixtures/settings.ini" "$dir/Einstellungen Größe.ini"
    cp "$fixtures/firmware.hex" "$dir/firmware.hex"
    n=0
    args=()
    for word in "${runs[@]}"; do
        if [ "$word" != "--" ]; then
            args+=("$word")
            continue
        fi
        n=$((n + 1))
        common=(--lang=de --simulate=bench.ini --trace "trace $n.txt")
        (
            cd "$dir" || exit 1
            if [ "$side" = linux ]; then
                "$linux_cli" "${common[@]}" "${args[@]}" >"out $n.txt" 2>"err $n.txt" </dev/null
            else
                "$wine_run" "$windows_exe" "${common[@]}" "${args[@]}" >"out $n.txt" 2>"err $n.txt" </dev/null
            fi
            echo $? >"status $n.txt"
        )
        args=()
    done
done

# The bench's lock file holds the holder's process id on POSIX only.
if diff -r -x '.*.lock' "$work/linux" "$work/windows"; then
    echo "same output, traces and files in $n runs"
    exit 0
fi
exit 1
