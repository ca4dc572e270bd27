#!/usr/bin/env bash
# Conversion of the codings browsers do not play, on one core: for a
# one-hour call in each coding (written by quellin-sample), the processor
# time to open it and give the converted WAV's first 64 KiB, to give 64 KiB
# at minute 50 (a seek), to convert the whole hour (as times real time), and
# to compute the 1,000-pair waveform; and how much the process's peak memory
# grew over all of it. The machine may be shared, so times are processor
# times; each figure is the median of BENCH_RUNS rounds, taken in turn over
# the codings, with the lowest and highest beside it.
# Then over HTTP (bench/audio-streams.mjs): BENCH_STREAMS clients at once
# reading whole converted GSM calls from /play/ against as many reading
# 16-bit PCM calls of the same length from /files/, in alternating rounds
# (wall time, bytes per second, the server's processor time and peak memory),
# and the time to the first byte of a whole answer and of a range at minute 50
# of a one-hour call, converted and as a file.
#   QUELLIN_BUILD         build folder (default build/release)
#   BENCH_RUNS            rounds (default 5)
#   BENCH_SECONDS         length of each call (default 3600)
#   BENCH_CODINGS         (default "gsm ima msadpcm alaw ulaw pcm8 mp3")
#   BENCH_STREAMS         concurrent clients (default 20)
#   BENCH_STREAM_SECONDS  length of each streamed call (default 600)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${QUELLIN_BUILD:-build/release}")
runs=${BENCH_RUNS:-5}
seconds=${BENCH_SECONDS:-3600}
codings=${BENCH_CODINGS:-gsm ima msadpcm alaw ulaw pcm8 mp3}

work=$(mktemp -d "${TMPDIR:-/tmp}/quellin-audio-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

files=()
for coding in $codings; do
  "$build/quellin-sample" "$work/$coding" --count 1 --seconds "$seconds" --codings "$coding" >/dev/null
  files+=("$(ls "$work/$coding"/rec-0001.*)")
done

results="$work/results"
for ((round = 1; round <= runs; round++)); do
  "$build/quellin-audio-bench" "${files[@]}" >>"$results" 2>/dev/null
done

# One line per coding: median [lowest–highest] of each measure.
awk '
  {
    coding = ""
    for (i = 2; i <= NF; i++) {
      split($i, kv, "=")
      if (kv[1] == "coding") { coding = kv[2]; if (!(coding in seen)) { seen[coding] = 1; order[++n] = coding } continue }
      values[coding, kv[1], ++count[coding, kv[1]]] = kv[2]
      if (!((kv[1]) in named)) { named[kv[1]] = 1; names[++m] = kv[1] }
    }
  }
  function median(c, k,    a, j, t, x, y) {
    t = count[c, k]
    for (j = 1; j <= t; j++) a[j] = values[c, k, j] + 0
    for (x = 1; x <= t; x++) for (y = x + 1; y <= t; y++) if (a[y] < a[x]) { tmp = a[x]; a[x] = a[y]; a[y] = tmp }
    return sprintf("%s [%s–%s]", a[int((t + 1) / 2)], a[1], a[t])
  }
  END {
    for (i = 1; i <= n; i++) {
      c = order[i]
      line = c ":"
      for (j = 1; j <= m; j++) line = line " " names[j] "=" median(c, names[j])
      print line
    }
  }' "$results"

QUELLIN_BUILD="$build" node bench/audio-streams.mjs --streams "${BENCH_STREAMS:-20}" \
  --seconds "${BENCH_STREAM_SECONDS:-600}" --rounds "$runs" --seek-seconds "$seconds"
