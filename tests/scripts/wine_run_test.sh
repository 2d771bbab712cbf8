#!/usr/bin/env bash
# wine-run.sh starts a program again only when Wine never started it: a
# quick, silent failure. A stand-in for wine64 plays each case; it counts
# its starts in a file and follows a script of outcomes, one per start.
set -u
wine_run=$(realpath "$(dirname "$0")/../../scripts/wine-run.sh")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/wine64" <<'FAKE'
#!/usr/bin/env bash
n=$(($(cat "$FAKE_DIR/starts" 2>/dev/null || echo 0) + 1))
echo "$n" >"$FAKE_DIR/starts"
outcome=$(sed -n "${n}p" "$FAKE_DIR/outcomes")
[ -n "$outcome" ] || outcome=$(tail -n 1 "$FAKE_DIR/outcomes")
case "$outcome" in
    silent) exit 1 ;;                          # Wine failed to start it
    slow)   sleep 1.5; exit 1 ;;               # ran, silently, and failed
    says)   echo "failure text"; exit 1 ;;     # ran and said why
    warns)  echo "a warning" >&2; exit 1 ;;
    passes) echo "args: $*"; exit 0 ;;
esac
FAKE
chmod +x "$work/wine64"
# The stand-in is a shell script, slower to start than a failing wine64.
export ZAZODUR_WINE64="$work/wine64" FAKE_DIR="$work" ZAZODUR_WINE_NO_START_MS=1000

failures=0
# outcomes, one per start | starts expected | status expected | stdout expected
check() {
    printf '%s\n' $1 >"$work/outcomes"
    rm -f "$work/starts"
    out=$("$wine_run" prog.exe --flag 2>"$work/err")
    status=$?
    starts=$(cat "$work/starts")
    if [ "$starts" != "$2" ] || [ "$status" != "$3" ] || [ "$out" != "$4" ]; then
        echo "FAIL [$1]: starts $starts (want $2), status $status (want $3), out '$out' (want '$4')"
        cat "$work/err"
        failures=$((failures + 1))
    fi
}
check "passes"             1 0 "args: prog.exe --flag"
check "silent passes"      2 0 "args: prog.exe --flag"
check "silent silent says" 3 1 "failure text"
check "silent"             3 1 ""
check "slow passes"        1 1 ""
check "says passes"        1 1 "failure text"
check "warns passes"       1 1 ""
grep -q "a warning" "$work/err" || { echo "FAIL: standard error was not passed on"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "all cases passed"
exit "$failures"
