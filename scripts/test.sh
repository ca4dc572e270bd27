#!/usr/bin/env bash
# Installs what is missing, builds twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh
npm ci --no-audit --no-fund --loglevel=error
scripts/check-css.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELLIN_SANITIZE=ON
cmake --build build/sanitize -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/release --output-on-failure -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# The program as a process, over real sockets and in a real browser. A test
# file that hangs (a server that never answers) fails after ten minutes, far
# above the slowest file, instead of holding the run forever.
test_timeout=600000
QUELLIN_BUILD=build/sanitize node --test --test-concurrency=1 --test-timeout=$test_timeout tests/catalogue tests/server tests/site
QUELLIN_BUILD=build/release node --test --test-concurrency=1 --test-timeout=$test_timeout tests/page
# Address-space limits stop a sanitized build before it starts: the plain one.
QUELLIN_BUILD=build/release node --test --test-timeout=$test_timeout --test-concurrency=1 tests/catalogue/memory_limits.test.mjs tests/catalogue/hardening.test.mjs

# Every fuzz target for a short while, to catch regressions (bench/fuzz-long.sh runs longer).
scripts/fuzz.sh 20

# The release artefacts: the Debian package and the Windows zip, built and checked.
scripts/test-package.sh

# The Windows executable, cross-built, under Wine: the process and HTTP suites.
scripts/test-windows.sh
