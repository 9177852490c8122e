# Helpers for driving mivo from outside on an X display: windows found by their captions
# (xdotool), clicks at places in a window, keys, fields read through the clipboard (xclip),
# and the screen saved when a step fails. Sourced by the end-to-end test and by
# scripts/screenshots.sh; the sourcing script sets `limit` (seconds any one wait may take)
# and `shots` (the folder of failure screenshots) and calls start_display, start_phonesim
# and start_mivo. Needs Xvfb, xdotool, x11-utils, xclip, x11-apps (xwd), imagemagick.

readonly kApp='Velto 5837 Configuration Utility'
readonly kXTools=(Xvfb xdotool xdpyinfo xwininfo xclip xwd convert ss)

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

current="start"
# step NAME: the next step; the one before it failed when mivo ended during it.
step() {
  local status=0
  if [ -n "${app:-}" ] && ! kill -0 "$app" 2>/dev/null; then
    wait "$app" || status=$?
    fail "mivo ended during this step (exit status $status)"
  fi
  current=$1
  echo "--- $(date +%T) $current"
}
# save_screen FILE: the whole screen as a PNG.
save_screen() { xwd -root -silent | convert xwd:- "$1"; }
shot() {
  local file
  file="$shots/e2e-failed-$(printf '%s' "$current" | tr -c 'A-Za-z0-9' '-').png"
  mkdir -p "$shots"
  if save_screen "$file" 2>/dev/null; then echo "screenshot: $file"; fi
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
# The key goes again only after 10 s without an effect, and only when the box has taken
# the keyboard (a box that closed meanwhile gets none, so no stray key reaches another).
answer_window() {
  local id=$1 key=$2 deadline=$((SECONDS + limit)) next=0
  while [ -n "$(visible . | grep -x "$id")" ]; do
    [ $SECONDS -lt $deadline ] || fail "box $id stays after $key"
    if [ $SECONDS -ge $next ]; then
      if take_keyboard "$id"; then xdotool key "$key" 2>/dev/null || true; fi
      next=$((SECONDS + 10))
    fi
    sleep 0.2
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
# take_keyboard ID: the window gets the keyboard; false when it cannot (it is gone).
take_keyboard() { timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null; }
# The main window gets the keyboard: with no window manager a click does not give it, and
# keys typed into a child window go through the main window.
focus_main() { take_keyboard "$main" || true; }
# type_in_dialog ID TEXT: TEXT replaces what the dialog's focused field holds.
type_in_dialog() {
  take_keyboard "$1" || true
  xdotool key ctrl+a
  type_text "$2"
}
type_text() { xdotool type --delay 20 "$1"; }
# field_holds TOP ID X Y TEXT: clicks the field at X,Y of window ID, copies its text and
# compares; TOP is the top-level window that takes the keyboard.
field_holds() {
  take_keyboard "$1" || true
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

# start_display WIDTH HEIGHT: an Xvfb of its own on a free display number; sets DISPLAY,
# and the platform of Qt programs to X whatever the caller's environment says (the Qt tests
# beside these run offscreen). The server picks the number itself (-displayfd), so tests
# started together never share one.
start_display() {
  Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  wait_until "X server's display number" test -s "$work/display"
  export DISPLAY=:$(head -1 "$work/display")
  export QT_QPA_PLATFORM=xcb
  wait_until "X server" xdpyinfo
}

# start_phonesim OPTION...: phonesim with its log in $work/phonesim.log; sets `port` and
# `tftp`. Loopback only: phonesim listens on 127.0.0.1 and mivo is told so. The utility's
# TFTP port is picked as the Qt tests pick it, moved on while something holds it.
start_phonesim() {
  tftp=$((40000 + $$ % 20000))
  while ss -Hlun "sport = :$tftp" | grep -q .; do tftp=$((tftp + 1)); done
  "$phonesim" -v --listen 127.0.0.1:0 --tftp-port "$tftp" "$@" \
    >"$work/port" 2>"$work/phonesim.log" &
  pids+=($!)
  wait_until "phonesim port" test -s "$work/port"
  port=$(head -1 "$work/port")
}

# start_mivo [FILE...]: the program against that phonesim, with its own admin store and
# profile; sets `app` (its process) and `main` (its main window).
start_mivo() {
  MIVO_ADMIN_STORE=$work/store/admin-password XDG_CONFIG_HOME=$work/config \
    MIVO_STATE_DIR=$work/state \
    "$mivo" --phone 127.0.0.1 --phone-port "$port" --tftp-port "$tftp" "$@" \
    >"$work/mivo.log" 2>&1 &
  app=$!
  pids+=($app)
  window "^$kApp\$"
  main=$found
}

# open_file PATH: File Open through the file dialog, past the question about the security
# settings; `preference` is then the file's phone preference window.
open_file() {
  focus_main
  xdotool key ctrl+o
  window '^Open$'
  type_in_dialog "$found" "$1"
  xdotool key Return
  answer Warning Return                   # verify the security settings before exporting
  window "^Phone Profile - $1  \$"
  preference=$found
}
