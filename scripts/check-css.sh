#!/usr/bin/env bash
# Fails when the committed utility style sheet is not what the page's markup needs.
set -euo pipefail
cd "$(dirname "$0")/.."
fresh=$(mktemp --suffix=.css)
trap 'rm -f "$fresh"' EXIT
npx --no-install tailwindcss -c src/page/tailwind.config.js -i src/page/tailwind.input.css -o "$fresh" --minify 2>/dev/null
if ! cmp -s "$fresh" src/page/generated/tailwind.css; then
  echo "src/page/generated/tailwind.css is out of date: run 'npm run css' and commit it." >&2
  exit 1
fi
echo "tailwind.css is up to date"
