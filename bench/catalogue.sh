#!/usr/bin/env bash
# Catalogue speed on ~2 GB of audio-like recordings, against reading the same
# bytes with cat and searching them for the six header tags with rg (ripgrep).
# Prints the ratios (below 1 is faster) and the program's peak memory.
#   QUELLIN_BUILD  build folder (default build/release)
#   BENCH_FILES    number of files (default 1000)
#   BENCH_BYTES    bytes per file (default 2000000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${QUELLIN_BUILD:-build/release}")
files=${BENCH_FILES:-1000}
bytes=${BENCH_BYTES:-2000000}
command -v rg >/dev/null || { echo "needs ripgrep (apt-get install ripgrep)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)" >&2; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/quellin-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$build/quellin-sample" "$dir" --count "$files" --file-bytes "$bytes" --seed 7 >/dev/null
total=$(du -sb "$dir" | cut -f1)
cat "$dir"/* >/dev/null  # warm the page cache

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $* }"; }

# Seconds from the program's start to its first console line after the
# catalogue lines (the serving phase's first line), or to its exit.
catalogue_seconds() {
    local fifo="$dir.fifo" start end line pid past_count=0
    rm -f "$fifo" && mkfifo "$fifo"
    start=$(now)
    (cd "$dir" && exec env PATH=/nonexistent "$build/quellin-player" >"$fifo" 2>/dev/null) &
    pid=$!
    end=""
    while IFS= read -r line; do
        if [[ $line == "📁 Found"* ]]; then past_count=1; continue; fi
        if ((past_count)) && [[ $line != "⚠️ Skipping"* ]]; then end=$(now); break; fi
    done <"$fifo"
    [ -n "$end" ] || end=$(now)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -f "$fifo"
    calc "$end - $start"
}

cat_seconds() {
    local start
    start=$(now)
    cat "$dir"/* >/dev/null
    calc "$(now) - $start"
}

rg_seconds() {
    local start
    start=$(now)
    rg -a -c --no-messages \
        -e '-Date\s*:\s*([^\s-]+)' -e '-Time\s*:\s*([^\s-]+)' -e '-Duration\s*:\s*(\d+)\s*s' \
        -e '-Type\s*:\s*([A-Za-z_]+)' -e '-CID\s*:\s*(\d+)' -e '-Num : ' "$dir" >/dev/null || true
    calc "$(now) - $start"
}

best_of_three() {
    local best="" value
    for _ in 1 2 3; do
        value=$("$@")
        if [ -z "$best" ] || awk "BEGIN { exit !($value < $best) }"; then best=$value; fi
    done
    echo "$best"
}

program=$(best_of_three catalogue_seconds)
reading=$(best_of_three cat_seconds)
searching=$(best_of_three rg_seconds)

# Peak memory of one run, stopped once the catalogue lines are written.
rss_file="$dir.rss"
fifo="$dir.fifo"
rm -f "$fifo" && mkfifo "$fifo"
(cd "$dir" && exec env PATH=/nonexistent /usr/bin/time -v -o "$rss_file" "$build/quellin-player" >"$fifo" 2>/dev/null) &
timer=$!
past_count=0
while IFS= read -r line; do
    if [[ $line == "📁 Found"* ]]; then past_count=1; continue; fi
    if ((past_count)) && [[ $line != "⚠️ Skipping"* ]]; then
        player=$(ps -o pid= --ppid "$timer" | tr -d ' ')
        [ -n "$player" ] && kill "$player" 2>/dev/null
        break
    fi
done <"$fifo"
wait "$timer" 2>/dev/null || true
rm -f "$fifo"
peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$rss_file")
rm -f "$rss_file"

printf 'files: %d, bytes: %d (%.2f GB)\n' "$files" "$total" "$(calc "$total / 1000000000")"
printf 'catalogue run: %.3f s   cat: %.3f s   rg: %.3f s\n' "$program" "$reading" "$searching"
printf 'ratio to cat: %.2f (target <= 1.0)\n' "$(calc "$program / $reading")"
printf 'ratio to rg:  %.2f (target < 1.0)\n' "$(calc "$program / $searching")"
printf 'peak RSS: %d KiB (largest file %d KiB)\n' "$peak_kb" "$((bytes / 1024))"
