#!/usr/bin/env bash
# mivo from end to end as a person uses it: the built program on its own Xvfb display,
# against phonesim on loopback, driven only from outside with X keyboard and mouse events
# (xdotool). The Login window at start, an Admin login, File Open through the file dialog,
# a change on a tab, Save, Export (phonesim's state file holds the new value), another
# change (not saved) and Compare with Phone, Export from its window (saving first), Phone
# History (each export's backup and revision), Import, the
# Current Phone Settings window showing the phone's values (read through the clipboard),
# a User login with a wrong password refused, Exit saving the log history.
#
# Usage: xvfb_e2e_test.sh MIVO PHONESIM EXAMPLE_FILE [SHOT_DIR]
# A failed step names itself and leaves the screen in SHOT_DIR/e2e-failed-STEP.png (default:
# the current folder). MIVO_E2E_LIMIT sets the seconds any one wait may take (default 90).
# Exit 77 (skipped) when a tool is missing.
# Places clicked are pixels of the windows as they open on the 1024x768 screen with Qt's
# default font (buttons in a bottom-right corner counted from that corner): a form that
# changes its layout moves them, and the failed step's screenshot shows where.
set -euo pipefail

mivo=$1
phonesim=$2
example=$3
shots=${4:-$PWD}
limit=${MIVO_E2E_LIMIT:-90}
source "$(dirname "$0")/x_driver.sh"
for tool in "${kXTools[@]}" sqlite3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done

readonly kMac='02:00:00:e2:e2:16'
readonly kFirmware='P006.9.16'
readonly kUserPassword='right-pass'

# ---- The change that Export carries to the phone. One function per tab; `change` names
# the one the test makes. Each sets `changed`, the line the saved file and the phone hold.
change_on_phone_book() {
  local window=$1
  focus_main
  click "$window" 536 45                  # the Phone Book tab
  click "$window" 279 -176                # Name
  type_text "Desk E2E"
  xdotool key Tab                         # Office Number
  type_text 4242
  click "$window" -65 -176                # Add
  changed="PhBook_Name=Desk E2E"
}
change_on_network_profile() {
  local window=$1
  focus_main
  click "$window" 70 45                   # the Network Profile tab
  click "$window" 158 106                 # Profile 1
  click "$window" 201 78                  # Profile Name
  xdotool key ctrl+a
  type_text "Office E2E"
  xdotool key Tab
  changed="Prof1_Name=Office E2E"
}
change=change_on_network_profile

step "X server and phonesim"
start_display 1024 768
start_phonesim --state "$work/phone-state.txt" --mac "$kMac" --firmware-version "$kFirmware" \
  --user-password "$kUserPassword"
cp "$example" "$work/PhoneCNF.txt"

step "Login window at start"
start_mivo
window '^Login$'
login=$found
wait_until "mode request" phonesim_said "<- REQ mode"

step "Admin login"
focus_main
click "$login" 200 87                     # Password (the role is Admin)
type_text tarbu
xdotool key Return
answer "$kApp" Return                     # "On-Line Mode"
phonesim_said "REQ login admin" || fail "no admin login at the phone"
phonesim_said "CNF login 0" || fail "the phone refused the admin login"
wait_until "Login window closing" hidden '^Login$'
wait_until "automatic import" phonesim_said "CNF import 0"

step "File Open"
open_file "$work/PhoneCNF.txt"

step "Configuration Wizard from its key"
focus_main
xdotool key ctrl+w                        # with a child window active
window '^Data Input Wizard$'
answer_window "$found" Escape

step "change on a tab"
$change "$preference"
wait_until "changed mark in the title" shown "^Phone Profile - $work/PhoneCNF.txt \\*\$"

step "Save"
focus_main
xdotool key ctrl+s
answer Warning Return                     # the saved file has no security settings
holds "$work/PhoneCNF.txt" "$changed" || fail "\"$changed\" not in the saved file"

step "Export"
click "$preference" -241 -25              # Export
export_done() {
  phonesim_said "CNF upload 0" && holds "$work/phone-state.txt" "$changed"
}
answer_boxes_until "export into the phone's state" Warning export_done

step "Compare with Phone after an edit"
focus_main
click "$preference" 201 78                # Profile Name
xdotool key ctrl+a
type_text "Compared E2E"
xdotool key Tab
focus_main
xdotool key alt+c                         # Connection
sleep 1
xdotool key p                             # Compare with Phone
window '^Changes on the Phone$'
changes=$found
wait_until "the comparison's import" phonesim_said_times "CNF import 0" 3

step "Export from Changes on the Phone"
answer_window "$changes" Return           # Export, its default button
compared_export_done() {
  phonesim_said_times "CNF upload 0" 2 && holds "$work/phone-state.txt" "Prof1_Name=Compared E2E"
}
answer_boxes_until "export from the comparison" Warning compared_export_done
# The read-back after the upload: one import more.
wait_until "read-back" phonesim_said_times "CNF import 0" 4

step "Phone History shows the new revisions"
focus_main
xdotool key alt+v                         # View
sleep 1
xdotool key h                             # Phone History
window '^Phone History$'
history_rows() {
  sqlite3 "$work/state/history.sqlite" "SELECT group_concat(operation) FROM (SELECT operation
    FROM revisions WHERE mac = upper('$kMac') ORDER BY number)"
}
wait_until "backup and export revisions" eval '[ "$(history_rows)" = "backup,export,backup,export" ]'
focus_main
xdotool key alt+v
sleep 1
xdotool key h                             # hidden again, off the preference window
wait_until "Phone History hidden" hidden '^Phone History$'

step "Import"
click "$preference" -327 -25              # Import
answer_boxes_until "import" Warning phonesim_said_times "CNF import 0" 5

step "Current Phone Settings"
window '^Current Phone Settings$'
current_settings=$found
click "$current_settings" 400 10          # brought to the front
wait_until "the phone's MAC address" field_holds "$main" "$current_settings" 590 45 "$kMac"
wait_until "the phone's firmware version" field_holds "$main" "$current_settings" 590 113 "$kFirmware"
# The exported file's first profile names its TFTP server; the phone's defaults do not.
wait_until "the exported TFTP server" field_holds "$main" "$current_settings" 237 290 "192.0.2.5"

step "Logout"
focus_main
click "$main" 159 8                       # the Connection menu
xdotool key o                             # Logout
window '^Logout$'
logout=$found
click "$logout" 94 84                     # Yes
answer "$kApp" Return                     # "Off-Line Mode"
phonesim_said "<- REQ logout" || fail "no logout at the phone"

step "User login with a wrong password"
click "$main" 264 38                      # the toolbar's Login
window '^Login$'
login=$found
focus_main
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
answer "$kApp" Return                     # "Off-Line Mode"

step "Exit saving the log history"
focus_main
xdotool key alt+f x
answer "$kApp" y                          # "Do you want to save the Log History ?"
window '^Save As$'
type_in_dialog "$found" "$work/PhoneLog.log"
xdotool key Return
app_gone() { ! kill -0 "$app" 2>/dev/null; }
# A document still marked changed (the phone book's mark stays after a save) is left unsaved.
deadline=$((SECONDS + limit))
until app_gone; do
  id=$(box_of "$kApp" | head -1)
  [ -z "$id" ] || answer_window "$id" n
  [ $SECONDS -lt $deadline ] || fail "mivo still running"
  sleep 0.2
done
wait "$app" || fail "mivo exit status $?"
app=""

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
