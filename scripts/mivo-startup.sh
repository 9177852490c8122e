#!/usr/bin/env bash
# Start-up time of mivo, from exec to the first painted main window, and its resident
# memory once the start-up sequence (admin store, windows, connect, mode) has finished.
# Runs the program RUNS times on the offscreen platform against phonesim on loopback and
# prints each figure and the median.
# Usage: scripts/mivo-startup.sh [BUILD_DIR] [RUNS]   (defaults: build/default, 10)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${2:-10}
work=$(mktemp -d)
phonesim_pid=""
cleanup() {
  [ -n "$phonesim_pid" ] && kill "$phonesim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/phonesim/phonesim" --listen 127.0.0.1:0 --tftp-port 16971 >"$work/port" 2>/dev/null &
phonesim_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")

times=()
for run in $(seq "$runs"); do
  report=$work/report-$run
  start=$(date +%s%N)
  QT_QPA_PLATFORM=offscreen MIVO_STARTUP_REPORT=$report MIVO_ADMIN_STORE=$work/admin-password \
    XDG_CONFIG_HOME=$work/config timeout 30 \
    "$build/mivo/app/mivo" --phone 127.0.0.1 --phone-port "$port" --tftp-port 16971 \
    >/dev/null 2>&1 || true
  painted=$(awk '/^first-paint-ns/ {print $2}' "$report")
  rss=$(awk '/^rss-kb/ {print $2}' "$report")
  ms=$(( (painted - start) / 1000000 ))
  times+=("$ms")
  echo "run $run: first paint after ${ms} ms, resident ${rss} kB after start-up"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "mivo start-up to first paint: median ${median} ms over ${runs} runs (goal: under 300 ms)"
