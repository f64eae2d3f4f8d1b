#!/bin/sh
# Runs every fuzz target of a fuzz build for a bounded time, in parallel; fails on any
# crash, leak or sanitizer finding. Usage: run-fuzz.sh <build dir> [seconds per target]
set -e
dir=$1
secs=${2:-${PIRL_FUZZ_SECONDS:-20}}
src=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
jobs=$(nproc)
status=0
ls "$dir"/fuzz/*_fuzz >/dev/null 2>&1 || { echo "no fuzz targets built"; exit 1; }
for t in "$dir"/fuzz/*_fuzz; do
    name=$(basename "$t" _fuzz)
    corpus="$out/corpus-$name"
    mkdir -p "$corpus"
    [ -d "$src/fuzz/corpus/$name" ] && cp -r "$src/fuzz/corpus/$name/." "$corpus/"
    # The target's own options beside its source (fuzz/<target>.options, the [libfuzzer]
    # section's "key = value" lines: max_len, dict relative to fuzz/, ...) become flags.
    opts=""
    if [ -f "$src/fuzz/${name}_fuzz.options" ]; then
        opts=$(sed -n '/^\[libfuzzer\]/,/^\[/{s/^ *\([a-z_]*\) *= *\(.*[^ ]\) *$/-\1=\2/p}' \
            "$src/fuzz/${name}_fuzz.options" | sed "s|^-dict=|-dict=$src/fuzz/|" | tr '\n' ' ' | sed 's/ *$//')
    fi
    # No trailing blank: xargs -L would join the next line to this one.
    echo "$t $corpus $name${opts:+ $opts}"
done | xargs -P "$jobs" -L 1 sh -c '
    t=$0; corpus=$1; name=$2; shift 2
    if "$t" -max_total_time='"$secs"' -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
         -artifact_prefix='"$out"'/$name- "$@" "$corpus" >'"$out"'/$name.log 2>&1; then
        echo "fuzz $name: ok"
    else
        echo "fuzz $name: FAILED"; tail -n 40 '"$out"'/$name.log; exit 255
    fi' || status=1
rm -rf "$out"
exit $status
