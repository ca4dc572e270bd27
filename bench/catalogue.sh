#!/usr/bin/env bash
# Catalogue speed (a full run, no index) on two corpora of ~2 GB each, against
# reading the same bytes with cat and searching them for the six header tags
# with rg -a (ripgrep), all measured in this run on a warm page cache:
#   audio   tone-like PCM recordings (what a recorder writes)
#   random  uniformly random bytes, the metadata at the end (some with the
#           tags near the start): every byte value as often as any other,
#           the worst case for a search that stops at candidate bytes
# Prints the ratios (below 1 is faster) of wall time and, as the machine may
# be shared, of processor time, and the program's peak memory. The three are
# run in turn, BENCH_RUNS times, so that load from elsewhere falls on all of
# them alike; the ratios are those of the best runs, with the medians' ratios
# beside them.
#   QUELLIN_BUILD  build folder (default build/release)
#   BENCH_RUNS     runs of each (default 5)
#   BENCH_FILES    number of files per corpus (default 1000)
#   BENCH_BYTES    bytes per file (default 2000000)
#   BENCH_CORPORA  which corpora (default "audio random")
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${QUELLIN_BUILD:-build/release}")
files=${BENCH_FILES:-1000}
bytes=${BENCH_BYTES:-2000000}
corpora=${BENCH_CORPORA:-audio random}
runs=${BENCH_RUNS:-5}
command -v rg >/dev/null || { echo "needs ripgrep (apt-get install ripgrep)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quellin-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Clock readings without starting a process (a fork and exec of date took
# tens of milliseconds on a busy machine, all of it counted into the runs).
# Some locales write the fraction after a comma.
now() { printf -v "$1" '%s' "${EPOCHREALTIME/,/.}"; }
calc() { awk "BEGIN { printf \"%.6f\", $* }"; }

# Each run gets an empty cache folder, so that no index that a run keeps
# helps the next one. The config folder, which holds the access key made at a
# user's first start, is shared, as on a user's machine; the corpus's first,
# unmeasured run makes the key.
player_env() {
    local user
    user=$(mktemp -d "$work/user.XXXXXX")
    echo "PATH=/nonexistent XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$user/cache"
}

# "wall cpu": seconds from the program's start to its first console line
# after the catalogue lines (the serving phase's first line), or to its exit,
# and the processor seconds (user + system) it used until it was stopped there.
catalogue_seconds() {
    local dir=$1 fifo="$work/fifo" times="$work/times" start end line timer player past_count=0 environment
    rm -f "$fifo" "$times" && mkfifo "$fifo"
    environment=$(player_env)  # made before the clock starts
    now start
    # shellcheck disable=SC2086
    (cd "$dir" && exec env $environment /usr/bin/time -f '%U %S' -o "$times" "$build/quellin-player" >"$fifo" 2>/dev/null) &
    timer=$!
    end=""
    while IFS= read -r line; do
        if [[ $line == "📁 Found"* ]]; then past_count=1; continue; fi
        if ((past_count)) && [[ $line != "⚠️ Skipping"* ]]; then now end; break; fi
    done <"$fifo"
    [ -n "$end" ] || now end
    player=$(ps -o pid= --ppid "$timer" | tr -d ' ')
    [ -n "$player" ] && kill "$player" 2>/dev/null
    wait "$timer" 2>/dev/null || true
    rm -f "$fifo"
    echo "$(calc "$end - $start") $(awk '/^[0-9.]+ [0-9.]+$/ { print $1 + $2 }' "$times")"
}

# "wall cpu" of a command.
timed() {
    local times="$work/times" start end wall
    now start
    /usr/bin/time -f '%U %S' -o "$times" "$@" >/dev/null || true
    now end
    wall=$(calc "$end - $start")
    echo "$wall $(awk '/^[0-9.]+ [0-9.]+$/ { print $1 + $2 }' "$times")"
}

cat_seconds() { timed sh -c 'cat "$0"/* >/dev/null' "$1"; }

rg_seconds() {
    timed rg -a -c --no-messages \
        -e '-Date\s*:\s*([^\s-]+)' -e '-Time\s*:\s*([^\s-]+)' -e '-Duration\s*:\s*(\d+)\s*s' \
        -e '-Type\s*:\s*([A-Za-z_]+)' -e '-CID\s*:\s*(\d+)' -e '-Num : ' "$1"
}

# Runs the catalogue, cat and rg in turn, $runs times each, appending each
# run's "wall cpu" to $work/<name>.times.
measure_in_turn() {
    local dir=$1 name
    for name in catalogue cat rg; do : >"$work/$name.times"; done
    for _ in $(seq "$runs"); do
        catalogue_seconds "$dir" >>"$work/catalogue.times"
        cat_seconds "$dir" >>"$work/cat.times"
        rg_seconds "$dir" >>"$work/rg.times"
    done
}

# "best-wall best-cpu median-wall median-cpu" of a times file (each column
# on its own: the best wall and the best processor time may come from
# different runs).
summary() {
    local column sorted best=() median=()
    for column in 1 2; do
        mapfile -t sorted < <(cut -d' ' -f"$column" "$1" | sort -g)
        best+=("${sorted[0]}")
        median+=("$(calc "(${sorted[$(((${#sorted[@]} - 1) / 2))]} + ${sorted[$((${#sorted[@]} / 2))]}) / 2")")
    done
    echo "${best[0]} ${best[1]} ${median[0]} ${median[1]}"
}

# Peak memory (KiB) of one run, stopped once the catalogue lines are written.
peak_kb() {
    local dir=$1 rss_file="$work/rss" fifo="$work/fifo" timer line player past_count=0
    rm -f "$fifo" && mkfifo "$fifo"
    # shellcheck disable=SC2046
    (cd "$dir" && exec env $(player_env) /usr/bin/time -v -o "$rss_file" "$build/quellin-player" >"$fifo" 2>/dev/null) &
    timer=$!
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
    awk -F': ' '/Maximum resident set size/ {print $2}' "$rss_file"
}

printf 'files per corpus: %d of %d bytes; %d cores\n' "$files" "$bytes" "$(nproc)"
for corpus in $corpora; do
    dir="$work/$corpus"
    case $corpus in
        audio) "$build/quellin-sample" "$dir" --count "$files" --file-bytes "$bytes" --seed 7 >/dev/null ;;
        random) "$build/quellin-sample" "$dir" --count "$files" --file-bytes "$bytes" --random-bytes --seed 7 >/dev/null ;;
        *) echo "unknown corpus $corpus" >&2; exit 1 ;;
    esac
    total=$(du -sb "$dir" | cut -f1)
    cat "$dir"/* >/dev/null  # warm the page cache
    catalogue_seconds "$dir" >/dev/null  # makes the access key
    measure_in_turn "$dir"
    read -r program program_cpu program_median program_cpu_median <<<"$(summary "$work/catalogue.times")"
    read -r reading reading_cpu reading_median reading_cpu_median <<<"$(summary "$work/cat.times")"
    read -r searching searching_cpu searching_median searching_cpu_median <<<"$(summary "$work/rg.times")"
    peak=$(peak_kb "$dir")
    printf '\n%s corpus: %.2f GB, best of %d runs (median)\n' "$corpus" "$(calc "$total / 1000000000")" "$runs"
    printf '  wall:      catalogue run %.3f s (%.3f)   cat %.3f s (%.3f)   rg -a %.3f s (%.3f)\n' \
        "$program" "$program_median" "$reading" "$reading_median" "$searching" "$searching_median"
    printf '  processor: catalogue run %.3f s (%.3f)   cat %.3f s (%.3f)   rg -a %.3f s (%.3f) (user + system)\n' \
        "$program_cpu" "$program_cpu_median" "$reading_cpu" "$reading_cpu_median" "$searching_cpu" "$searching_cpu_median"
    printf '  ratio to cat:   %.2f wall (%.2f), %.2f processor (%.2f) (target <= 0.7)\n' \
        "$(calc "$program / $reading")" "$(calc "$program_median / $reading_median")" \
        "$(calc "$program_cpu / $reading_cpu")" "$(calc "$program_cpu_median / $reading_cpu_median")"
    printf '  ratio to rg -a: %.2f wall (%.2f), %.2f processor (%.2f) (target <= 0.6)\n' \
        "$(calc "$program / $searching")" "$(calc "$program_median / $searching_median")" \
        "$(calc "$program_cpu / $searching_cpu")" "$(calc "$program_cpu_median / $searching_cpu_median")"
    printf '  peak RSS: %d KiB (largest file %d KiB)\n' "$peak" "$((bytes / 1024))"
    rm -rf "$dir"
done
