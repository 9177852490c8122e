#!/usr/bin/env bash
# mivo from end to end as a person uses it: the built program on its own Xvfb display,
# against phonesim on loopback, driven only from outside with X keyboard and mouse events
# (xdotool). The Login window at start, an Admin login, File Open through the file dialog,
# a change on a tab, Save, Export (phonesim's state file holds the new value), Import, the
# Current Phone Settings window showing the phone's values (read through the clipboard),
# a User login with a wrong password refused, Exit saving the log history.
#
# Usage: xvfb_e2e_test.sh MIVO PHONESIM EXAMPLE_FILE [SHOT_DIR]
# A failed step names itself and leaves the screen in SHOT_DIR/e2e-failed-STEP.png (default:
# the current folder). MIVO_E2E_LIMIT sets the seconds any one wait may take (default 90).
# Exit 77 (skipped) when a tool is missing.
set -euo pipefail

mivo=$1
phonesim=$2
example=$3
shots=${4:-$PWD}
limit=${MIVO_E2E_LIMIT:-90}
for tool in Xvfb xdotool xdpyinfo xwininfo xclip xwd convert ss; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done

readonly kApp='Velto 5837 Configuration Utility'
readonly kMac='02:00:00:e2:e2:16'
readonly kFirmware='P006.9.16'
readonly kUserPassword='right-pass'

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

current="start"
step() {
  current=$1
  echo "--- $(date +%T) $current"
}
shot() {
  local file
  file="$shots/e2e-failed-$(printf '%s' "$current" | tr -c 'A-Za-z0-9' '-').png"
  mkdir -p "$shots"
  if xwd -root -silent | convert xwd:- "$file" 2>/dev/null; then echo "screenshot: $file"; fi
}
fail() {
  echo "FAIL in step \"$current\": $*"
  [ -n "${DISPLAY:-}" ] && shot
  echo "--- visible windows:"
  (xdotool search --onlyvisible --name . 2>/dev/null || true) | while read -r id; do
    echo "  $id $(xdotool getwindowname "$id" 2>/dev/null || true)"
  done
  echo "--- mivo output:" && cat "$work/mivo.log" 2>/dev/null || true
  echo "--- phonesim log (last lines):" && tail -n 40 "$work/phonesim.log" 2>/dev/null || true
  exit 1
}

# wait_until WHAT COMMAND...: polls COMMAND until it succeeds, for at most $limit seconds.
wait_until() {
  local what=$1 deadline=$((SECONDS + limit))
  shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || fail "no $what within ${limit} s"
    sleep 0.2
  done
}

# xdotool fails with an X error when a window goes away while it looks at it (a box
# closing, a tool tip): searches are retried until the deadline, never fatal on their own.
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
# window REGEX: waits until a window whose caption matches is shown; its id goes to $found.
window() {
  local deadline=$((SECONDS + limit))
  found=""
  while [ -z "$found" ]; do
    [ $SECONDS -lt $deadline ] || fail "no window \"$1\" within ${limit} s"
    found=$(timeout 5 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
  done
}
shown() { [ -n "$(visible "$1")" ]; }
hidden() { [ -z "$(visible "$1")" ]; }
# Message boxes of the program carry its name too; a box is any such window but the main one.
box_of() {
  local id
  for id in $(visible "^$1\$"); do [ "$id" != "$main" ] && echo "$id"; done
  return 0
}
# answer TITLE KEY: waits for a box of that caption, gives it the keyboard and KEY, and
# waits until it is gone.
answer() {
  local deadline=$((SECONDS + limit)) id=""
  while [ -z "$id" ]; do
    [ $SECONDS -lt $deadline ] || fail "no \"$1\" box within ${limit} s"
    sleep 0.2
    id=$(box_of "$1" | head -1)
  done
  answer_window "$id" "$2"
}
# answer_window ID KEY: as answer, for a window already found.
answer_window() {
  local id=$1 key=$2 deadline=$((SECONDS + limit))
  while [ -n "$(visible . | grep -x "$id")" ]; do
    [ $SECONDS -lt $deadline ] || fail "box $id stays after $key"
    xdotool windowfocus "$id" 2>/dev/null || true
    xdotool key "$key" 2>/dev/null || true
    sleep 1
  done
}
# click ID X Y: a left click at X,Y of the window; negative values count from its right
# or bottom edge. Buttons that sit in the bottom right corner stay put so.
click() {
  local id=$1 x=$2 y=$3 width height
  width=$(xwininfo -id "$id" | awk '/Width:/ {print $2}')
  height=$(xwininfo -id "$id" | awk '/Height:/ {print $2}')
  [ "$x" -lt 0 ] && x=$((width + x))
  [ "$y" -lt 0 ] && y=$((height + y))
  xdotool mousemove --window "$id" "$x" "$y" click 1
  sleep 0.3
}
# The main window gets the keyboard (a window manager would give it on a click).
focus_main() { xdotool windowfocus "$main" 2>/dev/null || true; }
type_text() { xdotool type --delay 20 "$1"; }
# field_holds TOP ID X Y TEXT: clicks the field at X,Y of window ID, copies its text and
# compares; TOP is the top-level window that takes the keyboard.
field_holds() {
  xdotool windowfocus "$1" 2>/dev/null || true
  shift
  click "$1" "$2" "$3"
  xdotool key ctrl+a ctrl+c
  sleep 0.2
  [ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null)" = "$4" ]
}
# holds FILE LINE: FILE has LINE, whatever its line ends.
holds() { [ -f "$1" ] && tr -d '\r' <"$1" | grep -qxF -- "$2"; }
phonesim_said() { grep -qF -- "$1" "$work/phonesim.log"; }
phonesim_said_times() { [ "$(grep -cF -- "$1" "$work/phonesim.log")" -ge "$2" ]; }
# answer_boxes_until WHAT TITLE COMMAND...: answers each TITLE box with Return (its default
# button) until COMMAND holds, then the box that reports the end of the operation.
answer_boxes_until() {
  local what=$1 title=$2 deadline=$((SECONDS + limit)) id met=0
  shift 2
  while true; do
    id=$(box_of "$title" | head -1)
    if [ -n "$id" ]; then
      answer_window "$id" Return
      [ $met = 0 ] || return 0
    elif [ $met = 0 ] && "$@" >/dev/null 2>&1; then
      met=1
    fi
    [ $SECONDS -lt $deadline ] || fail "no $what within ${limit} s"
    sleep 0.2
  done
}

# ---- The change that Export carries to the phone. One function per tab; `change` names
# the one the test makes. Each sets `changed`, the line the saved file and the phone hold.
change_on_phone_book() {
  local window=$1
  click "$window" 536 45                  # the Phone Book tab
  click "$window" 279 392                 # Name
  type_text "Desk E2E"
  xdotool key Tab                         # Office Number
  type_text 4242
  click "$window" -65 392                 # Add
  changed="PhBook_Name=Desk E2E"
}
change=change_on_phone_book

# ---- The display and the phone.
step "X server"
display=""
for n in $(seq 60 99); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=:$n; break; }
done
[ -n "$display" ] || fail "no free display"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
wait_until "X server" xdpyinfo

step "phonesim"
# Loopback only: phonesim listens on 127.0.0.1 and mivo is told so. The utility's TFTP
# port is picked as the Qt tests pick it, moved on while something holds it.
tftp=$((40000 + $$ % 20000))
while ss -Hlun "sport = :$tftp" | grep -q .; do tftp=$((tftp + 1)); done
"$phonesim" -v --listen 127.0.0.1:0 --tftp-port "$tftp" --state "$work/phone-state.txt" \
  --mac "$kMac" --firmware-version "$kFirmware" --user-password "$kUserPassword" \
  >"$work/port" 2>"$work/phonesim.log" &
pids+=($!)
wait_until "phonesim port" test -s "$work/port"
port=$(head -1 "$work/port")
cp "$example" "$work/PhoneCNF.txt"

step "Login window at start"
MIVO_ADMIN_STORE=$work/store/admin-password XDG_CONFIG_HOME=$work/config \
  "$mivo" --phone 127.0.0.1 --phone-port "$port" --tftp-port "$tftp" >"$work/mivo.log" 2>&1 &
app=$!
pids+=($app)
window "^$kApp\$"
main=$found
window '^Login$'
login=$found
wait_until "mode request" phonesim_said "<- REQ mode"

step "Admin login"
click "$login" 200 87                     # Password (the role is Admin)
type_text tarbu
xdotool key Return
answer "$kApp" Return            # "On-Line Mode"
phonesim_said "REQ login admin" || fail "no admin login at the phone"
phonesim_said "CNF login 0" || fail "the phone refused the admin login"
wait_until "Login window closing" hidden '^Login$'
wait_until "automatic import" phonesim_said "CNF import 0"

step "File Open"
focus_main
xdotool key ctrl+o
window '^Open$'
type_text "$work/PhoneCNF.txt"
xdotool key Return
answer Warning Return          # verify the security settings before exporting
window "^Phone Profile - $work/PhoneCNF.txt  \$"
preference=$found

step "change on a tab"
$change "$preference"
wait_until "changed mark in the title" shown "^Phone Profile - $work/PhoneCNF.txt \\*\$"

step "Save"
focus_main
xdotool key ctrl+s
answer Warning Return          # the saved file has no security settings
holds "$work/PhoneCNF.txt" "$changed" || fail "\"$changed\" not in the saved file"

step "Export"
click "$preference" -241 -25              # Export
export_done() {
  phonesim_said "CNF upload 0" && holds "$work/phone-state.txt" "$changed"
}
answer_boxes_until "export into the phone's state" Warning export_done

step "Import"
click "$preference" -327 -25              # Import
answer_boxes_until "import" Warning phonesim_said_times "CNF import 0" 2

step "Current Phone Settings"
window '^Current Phone Settings$'
current_settings=$found
click "$current_settings" 400 10          # brought to the front
wait_until "the phone's MAC address" field_holds "$main" "$current_settings" 750 41 "$kMac"
wait_until "the phone's firmware version" field_holds "$main" "$current_settings" 750 111 "$kFirmware"
# The exported file's first profile names its TFTP server; the phone's defaults do not.
wait_until "the exported TFTP server" field_holds "$main" "$current_settings" 237 290 "192.0.2.5"

step "Logout"
focus_main
click "$main" 159 8                       # the Connection menu
xdotool key o                             # Logout
window '^Logout$'
logout=$found
click "$logout" 94 84                     # Yes
answer "$kApp" Return            # "Off-Line Mode"
phonesim_said "<- REQ logout" || fail "no logout at the phone"

step "User login with a wrong password"
click "$main" 264 38                      # the toolbar's Login
window '^Login$'
login=$found
click "$login" 200 55                     # Username
xdotool key Down Return                   # User
click "$login" 200 87                     # Password
type_text "wrong-pass"
xdotool key Return
window '^Warning Message - Login$'
refusal=$found
wait_until "the refusal's error code" field_holds "$refusal" "$refusal" 190 22 "ERR 901"
phonesim_said "REQ login user wrong-pass" || fail "the password did not reach the phone"
answer_window "$refusal" Return
shown '^Login$' || fail "the Login window closed after a refused login"
click "$login" 266 124                    # Cancel
answer "$kApp" Return            # "Off-Line Mode"

step "Exit saving the log history"
focus_main
xdotool key alt+f x
answer "$kApp" y                 # "Do you want to save the Log History ?"
window '^Save As$'
type_text "$work/PhoneLog.log"
xdotool key Return
answer "$kApp" n                 # the phone book's changes stay unsaved
app_gone() { ! kill -0 "$app" 2>/dev/null; }
wait_until "end of mivo" app_gone
wait "$app" || fail "mivo exit status $?"

step "log history file"
log=$work/PhoneLog.log
[ -f "$log" ] || fail "no log file"
[ "$(grep -c $'\r$' "$log")" = "$(wc -l <"$log")" ] || fail "a line does not end in CR LF"
grep -q '^\*\+ Velto 5837 Log History \*\+' "$log" || fail "log header"
grep -q '^Time  *Phone MAC  *Type  *Operation' "$log" || fail "column headings"
for entry in "Configuration *Open settings from configuration file $work/PhoneCNF.txt" \
  "Configuration *Save settings to configuration file $work/PhoneCNF.txt" \
  "Export *Settings exported from $work/PhoneCNF.txt" "Import *Import settings"; do
  grep -q "^[0-9/]* *[0-9:]* *$kMac *$entry" "$log" || fail "no log line \"$entry\""
done
[ "$(grep -c 'Velto 5837 Log History' "$log")" = 1 ] || fail "more than one block"
echo "PASS"
