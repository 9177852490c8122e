#!/usr/bin/env bash
# Screenshots of mivo under Xvfb, driven by X input events (xdotool), against phonesim on
# loopback: the main window with a phone preference window, the Log History, the Current
# Phone Settings and the Login windows, tiled, at 1024x768 and 1920x1080.
# Usage: scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]   (defaults: build/default, docs)
# Needs xvfb, xdotool, x11-apps (xwd) and imagemagick (convert).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
out=${2:-$root/docs}
mivo=$build/mivo/app/mivo
phonesim=$build/phonesim/phonesim
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Tests and demos talk to loopback only: phonesim listens on 127.0.0.1 and mivo is told so.
"$phonesim" --listen 127.0.0.1:0 --tftp-port 16970 >"$work/port" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")
cp "$root/mivo/examples/PhoneCNF.txt" "$work/PhoneCNF.txt"

shot() {  # shot WIDTH HEIGHT DISPLAY_NUMBER
  local width=$1 height=$2 display=:$3
  Xvfb "$display" -screen 0 "${width}x${height}x24" -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  pids+=($xvfb)
  for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
  export DISPLAY=$display
  MIVO_ADMIN_STORE=$work/admin-password XDG_CONFIG_HOME=$work/config-$width \
    "$mivo" --phone 127.0.0.1 --phone-port "$port" --tftp-port 16970 "$work/PhoneCNF.txt" \
    >"$work/mivo.log" 2>&1 &
  local app=$!
  pids+=($app)
  local window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Velto 5837 Configuration Utility$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  sleep 1
  xdotool key Return      # "Please verify Network Security settings before exporting."
  sleep 1.5               # start-up: the phone answers, the Login window opens
  xdotool windowfocus "$window" 2>/dev/null || true
  xdotool key alt+v l     # Log History: visible (minimised), so this hides it ...
  sleep 0.3
  xdotool key alt+v l     # ... and this shows it restored
  sleep 0.3
  xdotool key alt+w t     # Tile
  sleep 0.8
  xwd -root -silent -display "$display" | convert xwd:- "$out/mivo-${width}x${height}.png"
  echo "screenshots: $out/mivo-${width}x${height}.png"
  kill "$app" "$xvfb" 2>/dev/null || true
  wait "$app" "$xvfb" 2>/dev/null || true
}

shot 1024 768 71
shot 1920 1080 72
