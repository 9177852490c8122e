#!/usr/bin/env bash
# The built program as a person uses it: mivo under Xvfb, driven by X input events
# (xdotool), against phonesim on loopback. Opens a configuration file from the command
# line, saves it with Ctrl+S, exits through the File menu and saves the log history.
# Usage: xvfb_program_test.sh MIVO PHONESIM. Exit 77 (skipped) without Xvfb or xdotool.
set -euo pipefail

mivo=$1
phonesim=$2
for tool in Xvfb xdotool xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/mivo.log" ] && cat "$work/mivo.log"; exit 1; }

# wait_for DESCRIPTION COMMAND...: polls COMMAND for up to 10 s.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "no $what"
}
# xdotool fails with an X error when a window goes away while it looks at it (a box
# closing, a tool tip): searches and key presses are retried, never fatal on their own.
windows_named() { [ "$( (xdotool search --name "$1" 2>/dev/null || true) | wc -l)" -ge "$2" ]; }
shown() { [ -n "$( (xdotool search --onlyvisible --name "$1" 2>/dev/null || true) | head -1)" ]; }
first_window_named() {
  local id=""
  for _ in $(seq 100); do
    id=$( (xdotool search --name "$1" 2>/dev/null || true) | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
focus() { xdotool windowfocus "$1" 2>/dev/null || true; }

# The server picks a free display number itself, so tests started together never share one.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_for "display number" test -s "$work/display"
export DISPLAY=:$(head -1 "$work/display")
export QT_QPA_PLATFORM=xcb  # whatever the caller's environment says: the test needs X
wait_for "X server" xdpyinfo

# Loopback only: phonesim listens on 127.0.0.1 and mivo is told so.
"$phonesim" --listen 127.0.0.1:0 --tftp-port 9 >"$work/port" 2>/dev/null &
pids+=($!)
wait_for "phonesim port" test -s "$work/port"
port=$(head -1 "$work/port")

cp "$(dirname "$0")/../../examples/PhoneCNF.txt" "$work/PhoneCNF.txt"
MIVO_ADMIN_STORE=$work/store/admin-password XDG_CONFIG_HOME=$work/config MIVO_STATE_DIR=$work/state \
  "$mivo" --phone 127.0.0.1 --phone-port "$port" --tftp-port 0 "$work/PhoneCNF.txt" \
  >"$work/mivo.log" 2>&1 &
app=$!
pids+=($app)

# The opened file asks to verify the security settings (an information box).
wait_for "security notice" windows_named '^Warning$' 1
sleep 0.3
xdotool key Return
wait_for "admin store" test -s "$work/store/admin-password"
grep -Eqx '[0-9a-f]{32}' "$work/store/admin-password" || fail "store content"
[ "$(stat -c %a "$work/store/admin-password")" = 644 ] || fail "store mode"

main=$(first_window_named '^Velto 5837 Configuration Utility$') || fail "no main window"
focus "$main"
# Start-up: the phone answers and the Login window opens; it is left open behind.
wait_for "Login window" shown '^Login$'
focus "$main"
sleep 0.3
xdotool key alt+w 1                      # Window > 1: the phone preference window
sleep 0.5
before=$(cat "$work/PhoneCNF.txt")
xdotool key ctrl+s                       # Save: writes the file, then its notice
wait_for "save notice" windows_named '^Warning$' 1
sleep 0.3
xdotool key Return
[ "$(cat "$work/PhoneCNF.txt")" != "$before" ] || fail "Ctrl+S did not write the file"
grep -q '^Prof1_Name=' "$work/PhoneCNF.txt" || fail "saved file"

focus "$main"
sleep 0.3
xdotool key alt+f x                      # Exit: the log has two entries, so it asks
wait_for "log question" windows_named '^Velto 5837 Configuration Utility$' 2
sleep 0.3
xdotool key y                            # Yes: the file dialog comes up
wait_for "log file dialog" shown '^Save As$'
sleep 0.3
xdotool type --delay 5 "$work/PhoneLog.log"
xdotool key Return
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "mivo still running after Exit"
wait "$app" || fail "mivo exit status $?"

log=$work/PhoneLog.log
[ -f "$log" ] || fail "no log file"
grep -q 'Velto 5837 Log History' "$log" || fail "log header"
grep -q 'Open settings from configuration file' "$log" || fail "open entry"
grep -q 'Save settings to configuration file' "$log" || fail "save entry"
echo "PASS"
