#!/usr/bin/env bash
# HTTP throughput of the program against nginx (sendfile on) serving the same
# folder of generated 2 MB recordings on loopback, driven by wrk: whole files,
# 64 KB ranges at random offsets, and the page. Prints the program's requests
# per second as a ratio of nginx's, and its peak memory at 10 and at 100
# connections. Each scenario runs BENCH_ROUNDS rounds per side, alternating
# program and nginx, so that load from elsewhere falls on both alike; it
# prints the medians, their spread (lowest-highest) and the ratio of the
# medians.
#   BENCH_SECONDS  duration of each wrk run (default 10)
#   BENCH_ROUNDS   rounds per side and scenario (default 3, at least 3)
#   QUELLIN_BUILD  build folder with quellin-player and quellin-sample (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${BENCH_SECONDS:-10}
rounds=${BENCH_ROUNDS:-3}
((rounds >= 3)) || { echo "BENCH_ROUNDS must be 3 or more" >&2; exit 1; }
build=${QUELLIN_BUILD:-build/release}
count=40
file_bytes=$((2 * 1024 * 1024))

for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "bench/http.sh needs $tool (scripts/install-deps.sh --bench)" >&2; exit 1; }
done
[ -x "$build/quellin-player" ] && [ -x "$build/quellin-sample" ] ||
  { echo "build $build first (targets quellin-player, quellin-sample)" >&2; exit 1; }

work=$(mktemp -d)
player_pid=""
nginx_pid=""
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

wait_for() {  # URL [CURL-ARGS...]
  local url=$1
  shift
  for _ in $(seq 1 200); do
    curl -fs -o /dev/null "$@" "$url" && return 0
    sleep 0.05
  done
  echo "no answer from $url" >&2
  exit 1
}

# nginx's workers drop root for its usual unprivileged user, who must read the files.
chmod 755 "$work"
mkdir -p "$work/rec" "$work/www" "$work/nginx"
"$build/quellin-sample" "$work/rec" --count "$count" --file-bytes "$file_bytes" >/dev/null
mapfile -t names < <(cd "$work/rec" && ls -- *.wav | head -n "$count")
[ "${#names[@]}" -gt 0 ] || { echo "the sample generator wrote no .wav files" >&2; exit 1; }
size=$(stat -c %s "$work/rec/${names[0]}")

# The program, in the recordings folder, with no browser to launch.
player_port=$(free_port)
(cd "$work/rec" && exec env PATH=/nonexistent XDG_CONFIG_HOME="$work/config" PORT="$player_port" "$OLDPWD/$build/quellin-player" >"$work/player.log" 2>&1) &
player_pid=$!
for _ in $(seq 1 200); do
  grep -q "files successfully" "$work/player.log" 2>/dev/null && break
  sleep 0.05
done
grep -q "127.0.0.1:$player_port/" "$work/player.log" || { echo "the program did not take port $player_port" >&2; exit 1; }
# Every request carries the session token that the printed address's ticket buys.
ticket=$(grep -o '#t=[0-9a-f]*' "$work/player.log" | head -n 1 | cut -d= -f2)
token=$(curl -fs -X POST -H "Authorization: Ticket $ticket" "http://127.0.0.1:$player_port/api/session" |
  sed -n 's/^{"token":"\([0-9a-f.]*\)"}$/\1/p')
[ -n "$token" ] || { echo "the printed ticket bought no session" >&2; exit 1; }
auth="Authorization: Bearer $token"
wait_for "http://127.0.0.1:$player_port/" -H "$auth"

# nginx with its usual static-file settings; the page is the program's own.
curl -fs -H "$auth" -o "$work/www/index.html" "http://127.0.0.1:$player_port/"
nginx_port=$(free_port)
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  include /etc/nginx/mime.types;
  types { audio/wav wav; }
  sendfile on;
  tcp_nopush on;
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    location /files/ { alias $work/rec/; }
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
wait_for "http://127.0.0.1:$nginx_port/files/${names[0]}"

# wrk scripts: a random recording each time, whole or a 64 KB range of it.
lua_paths=""
for name in "${names[@]}"; do lua_paths+="\"/files/$name\","; done
cat >"$work/files.lua" <<LUA
local paths = {$lua_paths}
request = function() return wrk.format("GET", paths[math.random(#paths)], { Authorization = "Bearer $token" }) end
LUA
cat >"$work/ranges.lua" <<LUA
local paths = {$lua_paths}
local size = $size
request = function()
  local first = math.random(0, size - 65536)
  return wrk.format("GET", paths[math.random(#paths)],
    { Range = "bytes=" .. first .. "-" .. (first + 65535), Authorization = "Bearer $token" })
end
LUA

requests_per_second() {  # PORT CONNECTIONS SCRIPT-OR-EMPTY
  local script_args=()
  [ -n "$3" ] && script_args=(-s "$3")
  wrk -t2 -c"$2" -d"${seconds}s" -H "$auth" "${script_args[@]}" "http://127.0.0.1:$1/" | tee -a "$work/wrk.log" | awk '/^Requests\/sec:/ {print $2}'
}

peak_memory() { awk '/^VmHWM:/ {print $2 " " $3}' "/proc/$player_pid/status"; }

# "median lowest highest" of numbers, one per line on standard input.
spread() { sort -g | awk '{ v[NR] = $1 } END { printf "%.0f %.0f %.0f", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2, v[1], v[NR] }'; }

echo "Quellin HTTP against nginx: $count files of $size bytes, ${seconds}s per run, wrk -t2, $rounds alternating rounds per side"
requests_per_second "$player_port" 10 "$work/files.lua" >/dev/null
memory_at_10=$(peak_memory)

printf '%-22s %-26s %-26s %s\n' "scenario (100 conns)" "program r/s median (range)" "nginx r/s median (range)" "ratio (range)"
for scenario in files ranges page; do
  case $scenario in
    files) script="$work/files.lua"; label="whole 2 MB files" ;;
    ranges) script="$work/ranges.lua"; label="64 KB random ranges" ;;
    page) script=""; label="the page \"/\"" ;;
  esac
  ours=()
  theirs=()
  for round in $(seq "$rounds"); do
    # Who goes first alternates too.
    if ((round % 2)); then
      ours+=("$(requests_per_second "$player_port" 100 "$script")")
      theirs+=("$(requests_per_second "$nginx_port" 100 "$script")")
    else
      theirs+=("$(requests_per_second "$nginx_port" 100 "$script")")
      ours+=("$(requests_per_second "$player_port" 100 "$script")")
    fi
  done
  read -r our_median our_low our_high <<<"$(printf '%s\n' "${ours[@]}" | spread)"
  read -r their_median their_low their_high <<<"$(printf '%s\n' "${theirs[@]}" | spread)"
  ratio=$(awk -v a="$our_median" -v b="$their_median" -v al="$our_low" -v ah="$our_high" -v bl="$their_low" -v bh="$their_high" \
    'BEGIN { if (b > 0 && bl > 0 && bh > 0) printf "%.2fx (%.2f-%.2f)", a / b, al / bh, ah / bl; else print "n/a" }')
  printf '%-22s %-26s %-26s %s\n' "$label" "$our_median ($our_low-$our_high)" "$their_median ($their_low-$their_high)" "$ratio"
done
memory_at_100=$(peak_memory)
[ -n "${BENCH_VERBOSE:-}" ] && cat "$work/wrk.log"
echo "program peak memory (VmHWM): $memory_at_10 after 10 connections, $memory_at_100 after 100 connections"
