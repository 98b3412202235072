# What the end-to-end scripts check with, sourced by each: fail counts a
# failure and goes on, expect compares a value with the one wanted, until_ok
# waits (at most 10 s) until the command succeeds.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() { [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"; }
until_ok() { i=0; until "$@"; do i=$((i + 1)); [ $i -gt 200 ] && return 1; sleep 0.05; done; }
