#!/bin/sh
# The German and French translations are complete and current:
# - lrelease finds no unfinished and no untranslated entry in them;
# - lupdate over today's sources adds no text they lack.
# translations_test.sh LUPDATE LRELEASE SOURCE_LIST TS_FILE...
lupdate=$1 lrelease=$2 sources=$3
shift 3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
for ts in "$@"; do
    name=$(basename "$ts" .ts)
    out=$("$lrelease" "$ts" -qm "$dir/$name.qm" 2>&1) || fail "$name: lrelease failed: $out"
    echo "$out"
    echo "$out" | grep -q "Generated [1-9][0-9]* translation(s) ([0-9]* finished and 0 unfinished)" ||
        fail "$name has unfinished entries"
    echo "$out" | grep -qi "untranslated" && fail "$name leaves texts untranslated"
    echo "$out" | grep -q "unfinished" || fail "$name: no count from lrelease"

    cp "$ts" "$dir/$name.ts"
    # shellcheck disable=SC2046
    found=$("$lupdate" -no-obsolete -locations none $(cat "$sources") -ts "$dir/$name.ts" 2>&1) ||
        fail "$name: lupdate failed: $found"
    echo "$found" | grep -q "Found [1-9][0-9]* source text(s) (0 new and" ||
        fail "$name lacks texts of the sources: $found"
    out=$("$lrelease" "$dir/$name.ts" -qm "$dir/$name.qm" 2>&1)
    echo "$out" | grep -q " 0 unfinished)" || fail "$name after lupdate: $out"
done
[ $status -eq 0 ] && echo PASS
exit $status
