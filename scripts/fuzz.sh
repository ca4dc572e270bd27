#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang 19 (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for SECONDS (default 20) from
# a copy of its committed seed corpus. Exits non-zero when a target crashes or
# breaks one of its checks; the input that did it is kept under
# build/fuzz/artifacts/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# The random seed is fixed (FUZZ_SEED, default 1), so that the short run in
# the test command tries the same inputs every time and fails only when the
# code changes; FUZZ_SEED=0 lets each target pick a fresh seed, for long runs.
# FUZZ_SUMMARY=FILE appends a Markdown table of the runs to FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-20}
shift || true
seed=${FUZZ_SEED:-1}

scripts/install-deps.sh clang-19 libclang-rt-19-dev nlohmann-json3-dev
# The page's libraries are compiled into the site library the targets link.
[ -d node_modules/chart.js ] || npm ci --no-audit --no-fund --loglevel=error

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in fuzz/*_fuzzer.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name%_fuzzer}")
  done
fi

build=build/fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUELLIN_FUZZ=ON -DQUELLIN_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzzer}"

artifacts="$root/$build/artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"

summary_rows=()
passed=0
failed=0
for target in "${targets[@]}"; do
  corpus="$work/$target"
  cp -r "fuzz/corpus/$target" "$corpus"
  log="$work/$target.log"
  status=0
  started=$(date +%s)
  # Absolute paths: a target may change its working folder.
  "$root/$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -seed="$seed" -print_final_stats=1 -artifact_prefix="$artifacts/${target}-" "$corpus" >"$log" 2>&1 || status=$?
  elapsed=$(($(date +%s) - started))
  used_seed=$(sed -n 's/^INFO: Seed: *//p' "$log" | head -1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | grep -o 'cov: [0-9]* ft: [0-9]*' | tail -1 || true)
  cov=$(echo "$last" | awk '{print $2}')
  ft=$(echo "$last" | awk '{print $4}')
  if ((status == 0)); then
    passed=$((passed + 1))
    echo "fuzz ${target}: ok, ${execs:-?} runs in ${elapsed}s, seed ${used_seed:-?}, cov ${cov:-?} ft ${ft:-?}"
    summary_rows+=("| ${target} | ${elapsed} s | ${used_seed:-?} | ${execs:-?} | ${cov:-?} | ${ft:-?} | none |")
  else
    failed=$((failed + 1))
    echo "fuzz ${target}: FAILED (exit ${status}) after ${elapsed}s, seed ${used_seed:-?}; the end of its log:"
    grep -v -E '^#[0-9]+' "$log" | tail -40
    cp "$log" "$artifacts/${target}.log"
    summary_rows+=("| ${target} | ${elapsed} s | ${used_seed:-?} | ${execs:-?} | ${cov:-?} | ${ft:-?} | crash, see ${build}/artifacts |")
  fi
done

if [ -n "${FUZZ_SUMMARY:-}" ]; then
  {
    echo "| target | time | seed | executions | cov | ft | faults |"
    echo "|---|---|---|---|---|---|---|"
    printf '%s\n' "${summary_rows[@]}"
  } >>"$FUZZ_SUMMARY"
fi
echo "fuzz: ${passed} passed, ${failed} failed"
((failed == 0))
