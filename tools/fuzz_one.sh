#!/bin/sh
# One fuzz target for a bounded time from the committed corpus and the
# tree's own; on a finding, the end of its log. Usage: fuzz_one.sh SECS TARGET
set -u
secs=$1
target=$2
name=$(basename "$target")
mkdir -p "build/fuzz/corpus/$name"
if "$target" -max_total_time="$secs" -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=0 \
    "build/fuzz/corpus/$name" "tests/fuzz/corpus/$name" 2>"build/fuzz/$name.log"; then
    echo "fuzzed $name for ${secs}s: $(tail -n 1 "build/fuzz/$name.log")"
else
    echo "fuzz target $name failed:"
    tail -n 60 "build/fuzz/$name.log"
    exit 1
fi
