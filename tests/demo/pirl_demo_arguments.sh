#!/bin/sh
# The demo program's command line: --help prints the usage and exits 0, anything it does not
# know is refused with the usage on standard error and exit 2, in every mode, before a socket
# is opened (checked with strace where it can trace). Arguments: the command that runs the
# program (an emulator first, perhaps).
fail=0
out=$(mktemp) err=$(mktemp) trace=$(mktemp)
trap 'rm -f "$out" "$err" "$trace"' EXIT
tracer=""
if [ $# -eq 1 ] && command -v strace >/dev/null 2>&1 && strace -f -o /dev/null true 2>/dev/null; then
    tracer="strace -f -e trace=socket -o $trace"
fi

check() { # expected status, then the arguments
    want=$1
    shift
    "$@" >"$out" 2>"$err"
    got=$?
    : >"$trace"
    if [ -n "$tracer" ]; then
        # Once more under strace, for the sockets only (the leak checker cannot run traced).
        ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" $tracer "$@" >/dev/null 2>&1
    fi
    stream=$err
    [ "$want" = 0 ] && stream=$out
    if [ "$got" != "$want" ] || ! grep -q '^usage: pirl_demo' "$stream"; then
        echo "FAIL: $* gave $got (wanted $want with the usage)"
        fail=1
    elif [ "$want" = 2 ] && [ -s "$out" ]; then
        echo "FAIL: $* wrote to standard output"
        fail=1
    elif grep -q 'socket(' "$trace"; then
        echo "FAIL: $* opened a socket"
        fail=1
    fi
}

check 0 "$@" --help
check 0 "$@" cp --help
check 2 "$@" --bogus
check 2 "$@" cp --bogus
check 2 "$@" cp --seconds
check 2 "$@" cp --seconds five
check 2 "$@" cp --seconds 0
check 2 "$@" cp --interface
check 2 "$@" cp 127.0.0.1
check 2 "$@" not-an-address
check 2 "$@" 127.0.0.1 --serve
check 2 "$@" 127.0.0.1 --serve 5 extra
check 2 "$@" 127.0.0.1 127.0.0.2
check 2 "$@" --seconds 5
exit $fail
