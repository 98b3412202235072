#!/bin/sh
# Every fuzzer source in the source tree is a target the build lists (and so
# one the smoke run and a campaign with no names run).
# Usage: every_target_listed.sh SOURCE_DIR TARGETS_FILE
set -eu
sources=$1; listed=$2
missing=0
for f in "$sources"/*_fuzzer.cpp; do
    name=$(basename "$f" _fuzzer.cpp)
    if ! grep -qx "$name" "$listed"; then
        echo "fuzz target $name is not in $listed" >&2
        missing=1
    fi
done
exit "$missing"
