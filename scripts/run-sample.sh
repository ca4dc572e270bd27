#!/usr/bin/env bash
# Builds the viewer, writes a folder of sample recordings and starts the viewer
# in it. The address it prints can be opened by hand when no browser opens.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
npm ci --no-audit --no-fund --loglevel=error
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUELLIN_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target quellin-player quellin-sample
rm -rf sample-recordings
# Every coding recorders write, so the player shows what it converts.
build/release/quellin-sample sample-recordings --codings all
cd sample-recordings
exec ../build/release/quellin-player
