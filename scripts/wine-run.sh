#!/usr/bin/env bash
# Runs a Windows program of the tests through wine64: wine-run.sh PROGRAM [ARG...]
#
# Now and then Wine fails to start a program at all: wine64 ends with an
# error status within a few milliseconds and has printed nothing, so the
# program never ran. Such a start is tried again, at most twice. A program
# that ran (it printed something, or it took longer than Wine needs to start
# anything) keeps its result, whatever it is.
set -u
wine=${ZAZODUR_WINE64:-/usr/lib/wine/wine64}
# Wine needs more than twice this to start a program on these machines.
no_start_ms=${ZAZODUR_WINE_NO_START_MS:-100}

out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
    start=$(date +%s%N)
    "$wine" "$@" >"$out" 2>"$err"
    status=$?
    elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$elapsed_ms" -ge "$no_start_ms" ]; then
        break
    fi
    echo "wine-run.sh: wine64 ended with status $status after $elapsed_ms ms without starting $1 (try $attempt)" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
