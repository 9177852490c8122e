#!/usr/bin/env bash
# mivo-cli under valgrind against a phone that closes the connection right after it
# confirmed the login: the close arrives while the command channel, still inside the read
# event of that confirmation, pauses for the keep-alive. Qt's own code then runs on in the
# socket, so a socket freed too early shows only here (the sanitizer builds do not
# instrument Qt). Usage: valgrind_close_test.sh MIVO_CLI PHONESIM. Exit 77 (skipped)
# without valgrind.
set -uo pipefail

cli=$1
phonesim=$2
command -v valgrind >/dev/null || { echo "SKIP: valgrind missing"; exit 77; }

work=$(mktemp -d)
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

tftp_port=$((30000 + $$ % 20000))
"$phonesim" --listen 127.0.0.1:0 --tftp-port "$tftp_port" --close-at login:reply >"$work/port" &
sim=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")
[ -n "$port" ] || { echo "FAIL: phonesim did not start"; exit 1; }

# mivo-cli runs its whole program in its place for info: valgrind follows it there.
MIVO_ADMIN_STORE="$work/no-store" MIVO_STATE_DIR="$work/state" valgrind -q --trace-children=yes \
  --error-exitcode=99 "$cli" info --password tarbu \
  --phone 127.0.0.1 --phone-port "$port" --tftp-port "$tftp_port" >"$work/out" 2>"$work/err"
status=$?
cat "$work/err"
case $status in
  4) echo "PASS: link lost after the login, reported, no memory error" ;;
  99) echo "FAIL: valgrind found memory errors"; exit 1 ;;
  *) echo "FAIL: exit status $status, expected 4"; exit 1 ;;
esac
