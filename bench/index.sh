#!/usr/bin/env bash
# Start-up with the catalogue index: the second start on a folder of
# recordings against the first one (no index yet, files in the page cache),
# each measured from the program's start to its "Starting server" line.
# Prints both times, their ratio (target below 0.1; second start under 1 s
# for 50,000 files) and the index's size per record.
#   QUELLIN_BUILD  build folder (default build/release)
#   BENCH_FILES    number of recordings (default 50000)
#   BENCH_BYTES    bytes per recording (default 262144: a short call; real
#                  ones are larger, which only lowers the ratio, but the
#                  corpus, 12.5 GiB by default, must fit in the page cache)
#   BENCH_DIR      an existing folder of recordings to use instead
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${QUELLIN_BUILD:-build/release}")
files=${BENCH_FILES:-50000}
bytes=${BENCH_BYTES:-262144}

cache=$(mktemp -d "${TMPDIR:-/tmp}/quellin-cache.XXXXXX")
if [ -n "${BENCH_DIR:-}" ]; then
    dir=$BENCH_DIR
    trap 'rm -rf "$cache" "$dir.fifo"' EXIT
    files=$(find "$dir" -maxdepth 1 \( -name '*.wav' -o -name '*.mp3' \) | wc -l)
    bytes=$(find "$dir" -maxdepth 1 -name '*.wav' -printf '%s\n' | sort -n | tail -1)
else
    dir=$(mktemp -d "${TMPDIR:-/tmp}/quellin-bench.XXXXXX")
    trap 'rm -rf "$dir" "$cache" "$dir.fifo"' EXIT
    "$build/quellin-sample" "$dir" --count "$files" --file-bytes "$bytes" --seed 11 >/dev/null
fi
find "$dir" -type f -exec cat {} + >/dev/null  # warm the page cache
sleep 1                  # files changed a moment ago are not trusted to the index

now() { echo "${EPOCHREALTIME/,/.}"; }
calc() { awk "BEGIN { printf \"%.6f\", $* }"; }

# Seconds from the start to the "Starting server" line. grep reads the
# console in large pieces: a shell loop reads a pipe a byte at a time, and
# with thousands of skip lines it would hold the program back.
start_seconds() {
    local fifo="$dir.fifo" start end pid
    rm -f "$fifo" && mkfifo "$fifo"
    start=$(now)
    (cd "$dir" && exec env PATH=/nonexistent XDG_CACHE_HOME="$cache" "$build/quellin-player" --once "$@" \
        >"$fifo" 2>/dev/null) &
    pid=$!
    grep -q -m1 "Starting server" <"$fifo" || { echo "no start line" >&2; exit 1; }
    end=$(now)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -f "$fifo"
    calc "$end - $start"
}

best_of_three() {
    local best="" value
    for _ in 1 2 3; do
        value=$("$@")
        if [ -z "$best" ] || awk "BEGIN { exit !($value < $best) }"; then best=$value; fi
    done
    echo "$best"
}

# First start: no index; each repetition starts from an empty cache.
first_start() {
    rm -rf "${cache:?}"/*
    start_seconds
}
first=$(best_of_three first_start)
without=$(best_of_three start_seconds --no-index)
start_seconds >/dev/null  # leaves the index of the current folder in place
second=$(best_of_three start_seconds)

index_bytes=$(find "$cache" -name '*.index' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
printf 'recordings: %d of up to %d bytes\n' "$files" "$bytes"
printf 'first start (no index yet): %.3f s   --no-index: %.3f s   second start: %.3f s\n' \
    "$first" "$without" "$second"
printf 'ratio second/first: %.3f (target < 0.1); second start %s 1 s\n' "$(calc "$second / $first")" \
    "$(awk "BEGIN { print ($second < 1) ? \"under\" : \"over\" }")"
printf 'index: %d bytes, %.1f bytes per recording\n' "$index_bytes" "$(calc "$index_bytes / $files")"
