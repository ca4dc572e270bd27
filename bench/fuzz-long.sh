#!/usr/bin/env bash
# Every fuzz target for SECONDS each (default 600), one after another, each
# from a fresh random seed (FUZZ_SEED overrides it), with the table of seeds,
# executions and coverage written to bench/results/fuzz.md.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p bench/results
out=bench/results/fuzz.md
{
  echo "# Fuzzing, $(date -u +%Y-%m-%d), $(nproc) cores"
  echo
} >"$out"
FUZZ_SEED=${FUZZ_SEED:-0} FUZZ_SUMMARY="$PWD/$out" scripts/fuzz.sh "${1:-600}"
