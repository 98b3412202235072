#!/bin/sh
# Runs one fuzz target for a fixed number of executions from its seed corpus.
# New inputs go to a corpus directory in the build tree, never to the sources.
# Usage: smoke.sh TARGET SEED_DIR WORK_DIR RUNS
set -eu
target=$1; seeds=$2; work=$3; runs=$4
mkdir -p "$work"
exec "$target" -runs="$runs" -seed=1 -max_len=4096 -print_final_stats=1 "$work" "$seeds"
