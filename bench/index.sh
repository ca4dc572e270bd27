#!/usr/bin/env bash
# Start-up with the catalogue index: the second start on a folder of
# recordings against the first one (no index yet, files in the page cache).
# Each start is measured from the program's start to its "Starting server"
# line, and on to the moment the page ("/") and then the record columns
# (/api/record-columns, the page's records) have been answered in full; the
# program's peak resident memory (VmHWM) and its resident memory then, once
# the page and the columns are made (VmRSS), are read. Medians of three runs
# each, with their spread (lowest-highest); the corpus is checked to be in
# the page cache (fincore) before timing. Prints the times, the ratio of the
# medians (target below 0.1; second start under 1 s for 50,000 files), the
# memory per record and the index's size per record.
#   QUELLIN_BUILD  build folder (default build/release)
#   BENCH_BASELINE another build's quellin-player (an earlier commit, say),
#                  measured on the same corpus, its runs alternating with
#                  this build's, with an index cache of its own
#   BENCH_SIZES    corpora as RECORDINGSxBYTES (default "50000x262144
#                  500000x2048": short calls, whose files the page cache
#                  holds; real ones are larger, which only lowers the ratio)
#   BENCH_DIR      an existing folder of recordings to use instead
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${QUELLIN_BUILD:-build/release}")
sizes=${BENCH_SIZES:-50000x262144 500000x2048}
programs=("$build/quellin-player")
[ -z "${BENCH_BASELINE:-}" ] || programs+=("$(realpath "$BENCH_BASELINE")")
for tool in curl fincore; do
    command -v "$tool" >/dev/null || { echo "needs $tool (scripts/install-deps.sh --bench)" >&2; exit 1; }
done

cache=$(mktemp -d "${TMPDIR:-/tmp}/quellin-cache.XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/quellin-bench.XXXXXX")
trap 'rm -rf "$cache" "$work"' EXIT

now() { echo "${EPOCHREALTIME/,/.}"; }
calc() { awk "BEGIN { printf \"%.6f\", $* }"; }

# The share of the folder's bytes in the page cache, in percent.
cached_percent() {
    find "$1" -maxdepth 1 -type f -print0 | xargs -0 fincore --bytes --noheadings --raw --output RES,SIZE |
        awk '{ resident += $1; size += $2 } END { printf "%.1f", size ? 100 * resident / size : 100 }'
}

# "start page columns peak-KiB resident-KiB": seconds from the start to the
# "Starting server" line, to the page answered and to the record columns
# answered, and VmHWM and VmRSS then. grep reads the console in large pieces: a shell loop reads
# a pipe a byte at a time, and with thousands of skip lines it would hold the
# program back.
start_seconds() {
    local fifo="$work/fifo" start line started page columns pid peak resident origin ticket auth
    rm -f "$fifo" && mkfifo "$fifo"
    start=$(now)
    (cd "$dir" && exec env PATH=/nonexistent XDG_CACHE_HOME="$program_cache" XDG_CONFIG_HOME="$work/config" \
        "$program" --once "$@" >"$fifo" 2>/dev/null) &
    pid=$!
    line=$(grep -m1 "Starting server" <"$fifo") || { echo "no start line" >&2; exit 1; }
    started=$(now)
    origin=$(grep -o 'http://127.0.0.1:[0-9]*' <<<"$line")
    ticket=$(grep -o '#t=[0-9a-f]*' <<<"$line" | cut -d= -f2)
    auth="Authorization: Bearer $(curl -fs -X POST -H "Authorization: Ticket $ticket" "$origin/api/session" |
      sed -n 's/^{"token":"\([0-9a-f.]*\)"}$/\1/p')"
    # The page: its shell and its first data.
    curl -fs -o /dev/null "$origin/" || { echo "no page" >&2; exit 1; }
    curl -fs -o /dev/null -H "$auth" "$origin/api/page-data" || { echo "no page data" >&2; exit 1; }
    page=$(now)
    curl -fs -o /dev/null -H "$auth" "$origin/api/record-columns" || { echo "no record columns" >&2; exit 1; }
    columns=$(now)
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    resident=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -f "$fifo"
    echo "$(calc "$started - $start") $(calc "$page - $start") $(calc "$columns - $start") $peak $resident"
}


# "median (lowest-highest)" of column $2 of the lines in $1, with format $3.
shown() {
    cut -d' ' -f"$2" <<<"$1" | sort -g |
        awk -v format="$3" '{ v[NR] = $1 } END { printf format " (" format "-" format ")", v[2], v[1], v[3] }'
}
median_of() { cut -d' ' -f"$2" <<<"$1" | sort -g | sed -n 2p; }

# First start: no index; each run starts from an empty cache.
first_start() {
    rm -rf "${program_cache:?}"/*
    start_seconds
}

# The program measured next: programs[$1], with its own index cache.
use_program() {
    program=${programs[$1]}
    program_cache="$cache/$1"
    mkdir -p "$program_cache"
}

# Three rounds of a command printing "start page columns peak resident"
# lines, each round running every program in turn; appends each program's
# lines to runs_<name>[i].
three_rounds() {
    local -n runs="runs_$1"
    local round i
    shift
    for round in 1 2 3; do
        for i in "${!programs[@]}"; do
            use_program "$i"
            runs[i]+="$("$@")"$'\n'
        done
    done
}

report() {
    local label=$1 runs=$2
    printf '  %-27s start line %s s, page %s s, record columns %s s; peak resident %s MiB, then %s MiB\n' "$label" \
        "$(shown "$runs" 1 %.3f)" "$(shown "$runs" 2 %.3f)" "$(shown "$runs" 3 %.3f)" \
        "$(cut -d' ' -f4 <<<"$runs" | awk '{ print $1 / 1024 }' | sort -g |
            awk '{ v[NR] = $1 } END { printf "%.1f (%.1f-%.1f)", v[2], v[1], v[3] }')" \
        "$(cut -d' ' -f5 <<<"$runs" | awk '{ print $1 / 1024 }' | sort -g |
            awk '{ v[NR] = $1 } END { printf "%.1f (%.1f-%.1f)", v[2], v[1], v[3] }')"
}

measure() {
    local files=$1 bytes=$2 i
    runs_first=() runs_without=() runs_second=()
    echo
    echo "recordings: $files of up to $bytes bytes; medians of 3 runs (lowest-highest), seconds from the start"
    [ "${#programs[@]}" = 1 ] || echo "  the programs' runs alternate"
    echo "  page cache before timing: $(cached_percent "$dir") % of the corpus resident"
    three_rounds first first_start
    three_rounds without start_seconds --no-index
    for i in "${!programs[@]}"; do
        use_program "$i"
        start_seconds >/dev/null  # leaves the index of the current folder in place
    done
    three_rounds second start_seconds
    for i in "${!programs[@]}"; do
        report_program "$i" "$files" "${runs_first[i]%$'\n'}" "${runs_without[i]%$'\n'}" "${runs_second[i]%$'\n'}"
    done
}

report_program() {
    local i=$1 files=$2 first=$3 without=$4 second=$5 index_bytes
    echo " ${programs[i]}:"
    report "first start (no index yet):" "$first"
    report "--no-index:" "$without"
    report "second start:" "$second"
    local ratio
    ratio=$(calc "$(median_of "$second" 1) / $(median_of "$first" 1)")
    printf '  ratio second/first (start line): %.3f (target < 0.1); to the record columns: %.3f\n' "$ratio" \
        "$(calc "$(median_of "$second" 3) / $(median_of "$first" 3)")"
    printf '  resident memory per record: first start %.0f bytes at the peak, %.0f then; second start %.0f at the peak, %.0f then\n' \
        "$(calc "$(median_of "$first" 4) * 1024 / $files")" "$(calc "$(median_of "$first" 5) * 1024 / $files")" \
        "$(calc "$(median_of "$second" 4) * 1024 / $files")" "$(calc "$(median_of "$second" 5) * 1024 / $files")"
    index_bytes=$(find "$cache/$i" -name '*.index' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
    printf '  index: %d bytes, %.1f bytes per recording\n' "$index_bytes" "$(calc "$index_bytes / $files")"
}

if [ -n "${BENCH_DIR:-}" ]; then
    dir=$BENCH_DIR
    find "$dir" -type f -exec cat {} + >/dev/null  # warm the page cache
    sleep 1  # files changed a moment ago are not trusted to the index
    measure "$(find "$dir" -maxdepth 1 \( -name '*.wav' -o -name '*.mp3' \) | wc -l)" \
        "$(find "$dir" -maxdepth 1 -type f -printf '%s\n' | sort -n | tail -1)"
    exit
fi
for size in $sizes; do
    files=${size%x*}
    bytes=${size#*x}
    dir="$work/recordings"
    made_at=$(now)
    "$build/quellin-sample" "$dir" --count "$files" --file-bytes "$bytes" --seed 11 >/dev/null
    printf '\nwrote %d recordings in %.1f s\n' "$files" "$(calc "$(now) - $made_at")"
    find "$dir" -type f -exec cat {} + >/dev/null  # warm the page cache
    sleep 1  # files changed a moment ago are not trusted to the index
    measure "$files" "$bytes"
    rm -rf "$dir" "${cache:?}"/*
done
