#!/usr/bin/env bash
# Pictures of mivo for the README: the program under its own Xvfb display (1024x768),
# against phonesim on loopback, driven with X input events (xdotool) as the end-to-end test
# drives it. Writes into OUT_DIR:
#   login.png                     the Login window at start
#   preference-<tab>.png          a phone preference window on each of its six tabs
#   wizard-main-menu.png          the Configuration Wizard's main menu
#   export-progress.png           an export in progress, its bar in the status bar
#   current-settings.png          Current Phone Settings after an import
#   bench-status-<size>.png       the bench's status page (headless Chromium, no X), eight
#                                 ports in every state, at 1920x1080 and 1280x800
# phonesim sends each TFTP packet late, so that a transfer lasts long enough to be seen.
# Usage: scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]   (defaults: build/default, docs/screenshots)
# Needs xvfb, xdotool, x11-utils, xclip, x11-apps (xwd) and imagemagick (convert).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
out=${2:-$root/docs/screenshots}
mivo=$build/mivo/app/mivo
phonesim=$build/phonesim/phonesim
shots=$out
limit=${MIVO_E2E_LIMIT:-90}
source "$root/mivo/app/tests/x_driver.sh"
mkdir -p "$out"

picture() {
  sleep 0.5                               # the last repaint
  save_screen "$out/$1.png"
  echo "screenshots: $out/$1.png"
}

step "X server and phonesim"
start_display 1024 768
pacing=()
for packet in $(seq 2 12); do pacing+=(--tftp-delay "$packet:600"); done
start_phonesim "${pacing[@]}"
# The window's title shows the file's path: one that reads well in the README.
files=${TMPDIR:-/tmp}/velto-phones
mkdir -p "$files"
cp "$root/mivo/examples/PhoneCNF.txt" "$files/PhoneCNF.txt"

step "Login window"
start_mivo
window '^Login$'
login=$found
wait_until "mode request" phonesim_said "<- REQ mode"
picture login

step "Admin login"
focus_main
click "$login" 200 87                     # Password (the role is Admin)
type_text tarbu
xdotool key Return
answer "$kApp" Return                     # "On-Line Mode"
wait_until "automatic import" phonesim_said "CNF import 0"

step "File Open"
open_file "$files/PhoneCNF.txt"

step "tabs"
# The tabs' middles, from the window's left edge.
for tab in network-profile:70 phone-settings:186 user-profile:290 phone-lock-password:413 \
  phone-book:536 speed-dial:628; do
  click "$preference" "${tab#*:}" 45
  [ "${tab%%:*}" != network-profile ] || click "$preference" 158 106   # Profile 1's page
  picture "preference-${tab%%:*}"
done

step "wizard"
focus_main
xdotool key ctrl+w
window '^Data Input Wizard$'
wizard=$found
picture wizard-main-menu
answer_window "$wizard" Escape

step "export in progress"
click "$preference" -241 -25              # Export
# Halfway through the phone's read of the file: its fourth acknowledgement.
wait_until "export under way" grep -q 'tftp -> .* ACK 4$' "$work/phonesim.log"
picture export-progress
answer_boxes_until "export" Warning phonesim_said "CNF upload 0"

step "import"
click "$preference" -327 -25              # Import
answer_boxes_until "import" Warning phonesim_said_times "CNF import 0" 2
window '^Current Phone Settings$'
click "$found" 400 10                     # brought to the front
picture current-settings
rm -f "$files/PhoneCNF.txt"
rmdir "$files" 2>/dev/null || true

step "bench status page"
"$build/mivo/status/tools/mivo_status_page_shots" "$out"
