#!/usr/bin/env bash
# Extracts the German source texts of app/, core/, cli/ and backends/ into
# po/default.pot and merges them into po/de.po and po/en.po, keeping the
# translations there. Texts that left the sources stay in the catalogs as
# obsolete entries (#~) and come back with their translation if they return.
# Running it again without source changes changes no file.
set -euo pipefail
zazodur_root=$(cd "$(dirname "$0")/.." && pwd)
cd "$zazodur_root"

for tool in xgettext msgmerge msgfmt msginit; do
    command -v "$tool" >/dev/null || { echo "$tool not found: install GNU gettext" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

find app core cli backends -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null |
    LC_ALL=C sort >"$work/files"

# Only our own markers count: N_ names a text, Translate and Tr look it up,
# and Tr formats it printf-style; TrN and TranslatePlural look up a counted
# text (singular, plural). File-only locations keep diffs small.
xgettext --from-code=UTF-8 -C --keyword= --keyword=N_ --keyword=Translate --keyword=Tr \
    --keyword=TrN:1,2 --keyword=TranslatePlural:1,2 \
    --flag=Tr:1:c-format --flag=TrN:1:c-format --flag=TrN:2:c-format \
    --add-location=file --sort-by-file \
    --package-name=ZI-Zazodur --package-version=5.40 --msgid-bugs-address= \
    --files-from="$work/files" --output="$work/default.pot"

# xgettext stamps the creation time; keep the old file unless a text changed.
if [ -f po/default.pot ] &&
    diff -q <(grep -v '^"POT-Creation-Date:' po/default.pot) \
        <(grep -v '^"POT-Creation-Date:' "$work/default.pot") >/dev/null; then
    echo "po/default.pot unchanged"
else
    cp "$work/default.pot" po/default.pot
    echo "po/default.pot updated"
fi

for lang in de en; do
    if [ -f "po/$lang.po" ]; then
        # New texts start untranslated rather than with a guessed (fuzzy) translation.
        msgmerge --quiet --update --backup=off --no-fuzzy-matching "po/$lang.po" po/default.pot
    else
        msginit --no-translator --locale="$lang" --input=po/default.pot --output-file="po/$lang.po"
    fi
    printf 'po/%s.po: ' "$lang"
    msgfmt --check-format --statistics --output-file=/dev/null "po/$lang.po" 2>&1
done
