#!/usr/bin/env bash
# Runs the command examples of the documentation with cram and compares
# their output with what the pages show.
#
#   scripts/doc-test.sh [--update] [BIN_DIR [PAGE...]]
#
# BIN_DIR holds zazodur-cli (default: build/bin); PAGEs are paths from the
# top folder (default: every page below). An example is a block indented four
# spaces: "$ command" lines, then the output as the page shows it, a non-zero
# exit status as "[N]" (cram's format, run with --indent=4).
#
# Each page runs on its own copy of the checkout's README.md and docs/, from
# the top folder of that copy, as a reader runs the examples there: with
# BIN_DIR first on the PATH, German texts unless an example says otherwise,
# and a fresh state folder (XDG_STATE_HOME), so the built-in bench starts
# from its default memory; the examples of a page run in page order.
#
# --update writes each page's actual output back into the page (cram's
# --interactive --yes), for regenerating the examples after a change of the
# program's output; review the diff before committing it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
update=no
if [ "${1-}" = "--update" ]; then
    update=yes
    shift
fi
bin=$(cd "${1:-$root/build/bin}" && pwd)
[ $# -gt 0 ] && shift
pages=("$@")
if [ ${#pages[@]} -eq 0 ]; then
    pages=(README.md docs/cli.md docs/bench.md docs/settings-file.md docs/failed-update.md
        docs/trace.md)
fi
if ! command -v cram3 >/dev/null; then
    echo "cram3 is not installed (Debian package python3-cram)"
    exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# cram runs each page in a folder of its own; this shell moves to the copy
# of the checkout first.
cat >"$scratch/shell" <<'EOF'
#!/bin/sh
cd "$ZAZODUR_DOC_CHECKOUT" || exit 1
exec /bin/sh "$@"
EOF
chmod +x "$scratch/shell"

status=0
for page in "${pages[@]}"; do
    work="$scratch/$(echo "$page" | tr / _)"
    mkdir -p "$work/checkout" "$work/state"
    cp -R "$root/README.md" "$root/docs" "$work/checkout/"
    options=(--indent=4 --shell="$scratch/shell")
    [ "$update" = yes ] && options+=(--interactive --yes)
    if ! (cd "$work" && env -u ZAZODUR_LANG -u XDG_CONFIG_HOME ZAZODUR_DOC_CHECKOUT="$work/checkout" \
        XDG_STATE_HOME="$work/state" PATH="$bin:$PATH" cram3 "${options[@]}" "checkout/$page"); then
        status=1
    fi
    if [ "$update" = yes ]; then
        # cram writes output beyond ASCII escaped ("\xc3\xa4 (esc)"); the page
        # shows it as text, which cram matches all the same.
        python3 - "$work/checkout/$page" <<'PY'
import codecs, re, sys
path = sys.argv[1]
lines = open(path, 'rb').read().split(b'\n')
for i, line in enumerate(lines):
    if line.startswith(b'    ') and line.endswith(b' (esc)'):
        text = codecs.escape_decode(line[:-6])[0]
        try:
            decoded = text.decode('utf-8')
        except UnicodeDecodeError:
            continue
        if not re.search(r'[\x00-\x1f\x7f]', decoded):
            lines[i] = text
open(path, 'wb').write(b'\n'.join(lines))
PY
        cp "$work/checkout/$page" "$root/$page"
    fi
done
exit $status
