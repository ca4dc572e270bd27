#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing,
# and the further packages named as arguments. With --bench, also what the
# scripts under bench/ measure against and with: wrk and nginx (bench/http.sh),
# ripgrep (bench/catalogue.sh), GNU time and util-linux (fincore, the page
# cache check), zip (bench/notes.sh) and curl (bench/zip-large.mjs).
set -euo pipefail
packages=(cmake g++ make pkg-config libgtest-dev libboost1.81-dev libre2-dev libsndfile1-dev libssl-dev libsqlite3-dev sqlite3 unzip python3 chromium)
for argument in "$@"; do
  if [ "$argument" = --bench ]; then
    packages+=(wrk nginx ripgrep time util-linux zip curl)
  else
    packages+=("$argument")
  fi
done
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
