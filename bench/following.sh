#!/usr/bin/env bash
# What following the folder costs while serving: the processor time of a
# server that looks at a folder of recordings every few seconds, against the
# same server started with --once (no looks), over the same idle period.
# Prints each as a share of one core (target for the looks: under 2 %).
#   QUELLIN_BUILD  build folder (default build/release)
#   BENCH_FILES    number of recordings (default 50000)
#   BENCH_BYTES    bytes per recording (default 4096)
#   BENCH_SECONDS  length of the measured period (default 30)
#   BENCH_DIR      an existing folder of recordings to use instead
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${QUELLIN_BUILD:-build/release}")
files=${BENCH_FILES:-50000}
bytes=${BENCH_BYTES:-4096}
seconds=${BENCH_SECONDS:-30}

cache=$(mktemp -d "${TMPDIR:-/tmp}/quellin-cache.XXXXXX")
if [ -n "${BENCH_DIR:-}" ]; then
    dir=$BENCH_DIR
    trap 'rm -rf "$cache" "$cache.fifo"' EXIT
else
    dir=$(mktemp -d "${TMPDIR:-/tmp}/quellin-bench.XXXXXX")
    trap 'rm -rf "$dir" "$cache" "$cache.fifo"' EXIT
    "$build/quellin-sample" "$dir" --count "$files" --file-bytes "$bytes" --seed 11 >/dev/null
fi
files=$(find "$dir" -maxdepth 1 \( -name '*.wav' -o -name '*.mp3' \) | wc -l)
ticks_per_second=$(getconf CLK_TCK)

# Processor seconds (user and system) of process $1.
cpu_seconds() {
    awk -v hz="$ticks_per_second" '{ print ($14 + $15) / hz }' "/proc/$1/stat"
}

# Share of one core that a server started with "$@" uses over the period,
# counted from a few seconds after its start line (start-up excluded).
server_share() {
    local fifo="$cache.fifo" line pid before after
    rm -f "$fifo" && mkfifo "$fifo"
    (cd "$dir" && exec env PATH=/nonexistent XDG_CACHE_HOME="$cache" "$build/quellin-player" "$@" \
        >"$fifo" 2>/dev/null) &
    pid=$!
    while IFS= read -r line; do [[ $line == *"files successfully"* ]] && break; done <"$fifo"
    cat "$fifo" >/dev/null &
    sleep 5
    before=$(cpu_seconds "$pid")
    sleep "$seconds"
    after=$(cpu_seconds "$pid")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -f "$fifo"
    awk -v a="$after" -v b="$before" -v s="$seconds" 'BEGIN { printf "%.6f", (a - b) / s * 100 }'
}

once=$(server_share --once)
following=$(server_share)
printf 'recordings: %d, period: %d s\n' "$files" "$seconds"
printf 'serving with --once: %.2f %% of one core   following the folder: %.2f %% (target < 2 %%)\n' \
    "$once" "$following"
