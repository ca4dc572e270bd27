#!/usr/bin/env bash
# Notes and ZIP downloads, each against a baseline in the same run, rounds
# alternating, medians with the spread (lowest-highest) in brackets.
#  1. A note written (committed, synced) and read back, in a database of
#     BENCH_NOTES notes (default 100000) against an empty one; and reading
#     every note of the folder against the sqlite3 shell reading the same rows.
#  2. A stored ZIP of BENCH_FILES recordings (default 1000) of BENCH_BYTES
#     bytes (default 1 MiB) against `zip -0` of the same files, page cache warm.
#   QUELLIN_BUILD  build folder (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${QUELLIN_BUILD:-build/release}")
notes=${BENCH_NOTES:-100000}
files=${BENCH_FILES:-1000}
bytes=${BENCH_BYTES:-1048576}
rounds=${BENCH_ROUNDS:-7}
cmake --build "$build" -j2 --target notes-zip-bench quellin-sample >/dev/null
bench="$build/notes-zip-bench"
work=$(mktemp -d "${TMPDIR:-/tmp}/quellin-notes-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { echo "${EPOCHREALTIME/,/.}"; }
# median and spread of the numbers on standard input
summary() { sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
    printf "%.3f (%.3f-%.3f)", m, v[1], v[NR] }'; }
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }

echo "== notes: $notes in the database against an empty one, $rounds rounds"
"$bench" notes "$work/full.db" "$notes" 0
"$bench" notes "$work/empty.db" 1 0
: >"$work/full.txt"; : >"$work/empty.txt"; : >"$work/all.txt"; : >"$work/shell.txt"
query="SELECT n.filename, n.text, n.flag, n.updated, n.revision FROM notes n JOIN folders f ON n.folder = f.id
       WHERE f.path = '/bench/recordings' AND (n.text <> '' OR n.flag <> '') ORDER BY n.filename"
for ((round = 0; round < rounds; round++)); do
    "$bench" notes "$work/full.db" "$notes" 1 | awk '{ print $2 >> "'"$work/full.txt"'"; print $7 >> "'"$work/all.txt"'" }'
    "$bench" notes "$work/empty.db" 1 1 | awk '{ print $2 >> "'"$work/empty.txt"'" }'
    start=$(now); sqlite3 "$work/full.db" "$query" >/dev/null; end=$(now)
    awk "BEGIN { print ($end - $start) * 1000 }" >>"$work/shell.txt"
done
full=$(summary <"$work/full.txt"); empty=$(summary <"$work/empty.txt")
all=$(summary <"$work/all.txt"); shell=$(summary <"$work/shell.txt")
echo "write + read back: $full ms with $notes notes, $empty ms empty: ratio $(ratio "${full%% *}" "${empty%% *}")"
echo "every note of the folder: $all ms, sqlite3 shell $shell ms: ratio $(ratio "${all%% *}" "${shell%% *}")"

echo "== ZIP of $files recordings of $bytes bytes against zip -0, $rounds rounds"
mkdir "$work/rec"
"$build/quellin-sample" "$work/rec" --count "$files" --file-bytes "$bytes" --random-bytes --seed 5 >/dev/null
cd "$work/rec"
mapfile -t names < <(find . -maxdepth 1 -type f \( -name '*.wav' -o -name '*.mp3' \) -printf '%f\n' | sort)
cat -- "${names[@]}" >/dev/null
: >"$work/ours.txt"; : >"$work/zip.txt"
for ((round = 0; round < rounds; round++)); do
    rm -f "$work/ours.zip" "$work/zip0.zip"
    start=$(now); "$bench" zip "$work/ours.zip" "${names[@]}"; end=$(now)
    awk "BEGIN { print ($end - $start) * 1000 }" >>"$work/ours.txt"
    start=$(now); zip -0 -q -X "$work/zip0.zip" -- "${names[@]}"; end=$(now)
    awk "BEGIN { print ($end - $start) * 1000 }" >>"$work/zip.txt"
done
unzip -tq "$work/ours.zip" >/dev/null
ours=$(summary <"$work/ours.txt"); theirs=$(summary <"$work/zip.txt")
echo "ours $ours ms, zip -0 $theirs ms: ratio $(ratio "${ours%% *}" "${theirs%% *}")"
echo "sizes: ours $(stat -c %s "$work/ours.zip") bytes, zip -0 $(stat -c %s "$work/zip0.zip") bytes"
