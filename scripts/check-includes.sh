#!/usr/bin/env bash
# Checks every #include of the tracked C++ sources against the rules of
# docs/hacking.md ("What may include what") and names each one that breaks
# them with its file, its line and the rule; fails when one does.
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files -z -- '*.cpp' '*.h' | xargs -0 awk '
BEGIN {
    # core/ from the ground up; core/clock.h and core/log.h stand on the ground.
    n = split("core:0 platform:0 text:1 files:2 link:3 settings:4 service:5 update:5", rows, " ")
    for (i = 1; i <= n; ++i) {
        split(rows[i], row, ":")
        floor[row[1]] = row[2]
    }
    bad = 0
}
function top(path) { return substr(path, 1, index(path "/", "/") - 1) }
# The room of a path inside core/: "core" for core/NAME, else its folder.
function room(path,    part) {
    if (path !~ /\//) return ""
    split(path, part, "/")
    return path ~ /^core\/[^\/]+$/ ? "core" : part[2]
}
function shown(r) { return r == "core" ? "core/ (its own files)" : "core/" r "/" }
function fail(rule) {
    printf "%s:%s: %s: %s\n", file, line, target, rule
    bad = 1
}
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
    file = FILENAME
    line = FNR
    text = $0
    match(text, /[<"][^>"]*[>"]/)
    target = substr(text, RSTART + 1, RLENGTH - 2)
    qt = substr(text, RSTART, 1) == "<" && target ~ /^Q[A-Za-z]/
    from = top(file)
    to = top(target)
    if (from == "core") {
        if (qt || to == "backends" || to == "cli" || to == "app") {
            fail("core/ includes no Qt, no backend, no cli/ and no app/")
        } else if (to == "core") {
            a = room(file)
            b = room(target)
            if (!(a in floor)) fail(shown(a) " stands on no floor (scripts/check-includes.sh, docs/hacking.md)")
            else if (!(b in floor)) fail(shown(b) " stands on no floor (scripts/check-includes.sh, docs/hacking.md)")
            else if (floor[b] > floor[a]) fail(shown(a) " includes no room on a higher floor (" shown(b) ")")
            else if (floor[b] == floor[a] && a != b) fail(shown(a) " and " shown(b) " stand side by side: neither includes the other")
        }
    } else if ((from == "cli" && to == "app") || (from == "app" && to == "cli")) {
        fail("cli/ and app/ include neither the other")
    } else if (from == "backends" && (to == "cli" || to == "app")) {
        fail("a backend includes no cli/ and no app/")
    }
}
END { exit bad }
' || exit 1
