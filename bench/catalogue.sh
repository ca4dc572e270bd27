#!/usr/bin/env bash
# Catalogue speed (a full run, no index) on two corpora of ~2 GB each, against
# reading the same bytes with cat and searching them for the six header tags
# with rg -a (ripgrep), all measured in this run on a warm page cache:
#   audio   tone-like PCM recordings (what a recorder writes)
#   random  uniformly random bytes, the metadata at the end (some with the
#           tags near the start): every byte value as often as any other,
#           the worst case for a search that stops at candidate bytes
# Prints the ratios (below 1 is faster) of wall time and, as the machine may
# be shared, of processor time (user + system), and the program's peak memory.
# The catalogue is run as it chooses its way of reading (it times both on the
# first files), and forced to read in pieces and to map the files
# (QUELLIN_READING). All are run in turn, BENCH_RUNS times, so that load from
# elsewhere falls on all of them alike; the ratios are those of the medians,
# with each median's spread (lowest-highest) beside it. The corpus is checked
# to be wholly in the page cache (fincore) before and after the timed runs.
#   QUELLIN_BUILD  build folder (default build/release)
#   BENCH_RUNS     runs of each (default 5)
#   BENCH_FILES    number of files per corpus (default 1000)
#   BENCH_BYTES    bytes per file (default 2000000)
#   BENCH_CORPORA  which corpora (default "audio random")
#   BENCH_WAYS     catalogue ways (default "chosen pieces mapping")
#   BENCH_BASELINE another build's quellin-player (an earlier commit, say): run
#                  in turn with the others, as it chooses its way ("baseline"),
#                  and each way's ratio to it printed
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${QUELLIN_BUILD:-build/release}")
files=${BENCH_FILES:-1000}
bytes=${BENCH_BYTES:-2000000}
corpora=${BENCH_CORPORA:-audio random}
runs=${BENCH_RUNS:-5}
ways=${BENCH_WAYS:-chosen pieces mapping}
baseline=${BENCH_BASELINE:-}
if [ -n "$baseline" ]; then
    baseline=$(realpath "$baseline")
    [ -x "$baseline" ] || { echo "BENCH_BASELINE: no program at $baseline" >&2; exit 1; }
    ways+=" baseline"
fi
needs="(scripts/install-deps.sh --bench installs it)"
command -v rg >/dev/null || { echo "needs ripgrep $needs" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time $needs" >&2; exit 1; }
command -v fincore >/dev/null || { echo "needs fincore from util-linux $needs" >&2; exit 1; }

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

# The share of the folder's bytes that are in the page cache, in percent.
cached_percent() {
    fincore --bytes --noheadings --raw --output RES,SIZE "$1"/* |
        awk '{ resident += $1; size += $2 } END { printf "%.1f", size ? 100 * resident / size : 100 }'
}

# Stops unless the folder is wholly in the page cache; says so otherwise.
check_cached() {
    local percent
    percent=$(cached_percent "$1")
    echo "  page cache $2: ${percent} % of the corpus resident"
    awk "BEGIN { exit !($percent >= 99.9) }" ||
        { echo "  the corpus is not in the page cache: timings would be the disk's; stopping" >&2; exit 1; }
}

# "wall cpu": seconds from the program's start to its first console line
# after the catalogue lines (the serving phase's first line), or to its exit,
# and the processor seconds (user + system) it used until it was stopped there.
catalogue_seconds() {
    local dir=$1 way=${2:-chosen} fifo="$work/fifo" times="$work/times" start end line timer player past_count=0 environment
    local program="$build/quellin-player"
    rm -f "$fifo" "$times" && mkfifo "$fifo"
    environment=$(player_env)  # made before the clock starts
    case $way in
        chosen) ;;
        baseline) program=$baseline ;;
        *) environment+=" QUELLIN_READING=$way" ;;
    esac
    now start
    # shellcheck disable=SC2086
    (cd "$dir" && exec env $environment /usr/bin/time -f '%U %S' -o "$times" "$program" >"$fifo" 2>/dev/null) &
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

# Runs the catalogue (each way), cat and rg in turn, $runs times each,
# appending each run's "wall cpu" to $work/<name>.times.
measure_in_turn() {
    local dir=$1 name way
    for name in $ways cat rg; do : >"$work/$name.times"; done
    for _ in $(seq "$runs"); do
        for way in $ways; do catalogue_seconds "$dir" "$way" >>"$work/$way.times"; done
        cat_seconds "$dir" >>"$work/cat.times"
        rg_seconds "$dir" >>"$work/rg.times"
    done
}

# "median lowest highest" of one column of a times file (1 wall, 2 processor).
summary() {
    local sorted
    mapfile -t sorted < <(cut -d' ' -f"$2" "$1" | sort -g)
    echo "$(calc "(${sorted[$(((${#sorted[@]} - 1) / 2))]} + ${sorted[$((${#sorted[@]} / 2))]}) / 2") ${sorted[0]} ${sorted[-1]}"
}

# "median s (lowest-highest)" of one column of a times file.
shown() {
    local median low high
    read -r median low high <<<"$(summary "$1" "$2")"
    printf '%.3f s (%.3f-%.3f)' "$median" "$low" "$high"
}

# The ratio of two medians, with the ratio's spread: lowest over the other's
# highest to highest over the other's lowest.
ratio() {
    local median low high other_median other_low other_high
    read -r median low high <<<"$(summary "$1" "$3")"
    read -r other_median other_low other_high <<<"$(summary "$2" "$3")"
    printf '%.2f (%.2f-%.2f)' "$(calc "$median / $other_median")" "$(calc "$low / $other_high")" "$(calc "$high / $other_low")"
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
    printf '\n%s corpus: %.2f GB, medians of %d runs (lowest-highest)\n' "$corpus" "$(calc "$total / 1000000000")" "$runs"
    check_cached "$dir" "before timing"
    measure_in_turn "$dir"
    check_cached "$dir" "after timing"
    for column in 1 2; do
        [ "$column" = 1 ] && echo "  wall time:" || echo "  processor time (user + system):"
        for name in $ways cat rg; do
            printf '    %-20s %s\n' "$([[ $name == cat || $name == rg ]] && echo "$name" || echo "catalogue, $name")" \
                "$(shown "$work/$name.times" "$column")"
        done
    done
    if [ -n "$baseline" ]; then
        for way in $ways; do
            [ "$way" = baseline ] && continue
            printf '  catalogue, %s: to the baseline %s wall, %s processor\n' "$way" \
                "$(ratio "$work/$way.times" "$work/baseline.times" 1)" "$(ratio "$work/$way.times" "$work/baseline.times" 2)"
        done
    fi
    for way in $ways; do
        printf '  catalogue, %s: to cat %s wall, %s processor (target <= 0.7 wall)\n' "$way" \
            "$(ratio "$work/$way.times" "$work/cat.times" 1)" "$(ratio "$work/$way.times" "$work/cat.times" 2)"
        printf '  catalogue, %s: to rg -a %s wall, %s processor (target <= 0.6 wall)\n' "$way" \
            "$(ratio "$work/$way.times" "$work/rg.times" 1)" "$(ratio "$work/$way.times" "$work/rg.times" 2)"
    done
    printf '  peak RSS (the way it chooses): %d KiB (largest file %d KiB)\n' "$(peak_kb "$dir")" "$((bytes / 1024))"
    rm -rf "$dir"
done
