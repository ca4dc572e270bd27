#!/usr/bin/env bash
# Page speed at 50,000 recordings: the dashboard against the literal page's
# layout, search and analytics against 1,000 recordings (see bench/page.mjs).
# Uses $QUELLIN_BUILD (default build/release) and builds it when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/page.mjs "$@"
