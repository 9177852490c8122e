#!/usr/bin/env bash
# How much `mivo-cli plan` adds to the phone's own import: times `mivo-cli import` and
# `mivo-cli plan` against phonesim on loopback, each ROUNDS times, and prints the median
# of each without the keep-alive pauses in which the utility waits for the phone
# (settimeout, 1.2 s each, the same for both), and the difference: the plan's own work
# (reading and checking FILE, comparing it with the phone's settings, the history's key
# and audit row). The phone holds a full configuration (100 phone book entries) and FILE
# is the same with three settings changed, padded with comment lines to 28 KB.
#
#   mivo/cli/bench/plan_bench.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR holds mivo/cli/mivo-cli and phonesim/phonesim (default build/default); ROUNDS
# defaults to 7. Nothing leaves the machine: phonesim listens on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=${1:-build/default}
rounds=${2:-7}
cli=$build/mivo/cli/mivo-cli
sim=$build/phonesim/phonesim
[ -x "$cli" ] && [ -x "$sim" ] || { echo "bench: build mivo-cli and phonesim in $build first" >&2; exit 1; }

work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

tftp_port=""
for p in $(shuf -i 20000-60000 -n 50); do
  if ! ss -Hlun "sport = :$p" | grep -q .; then tftp_port=$p; break; fi
done
[ -n "$tftp_port" ] || { echo "bench: no free UDP port found" >&2; exit 1; }

# The phone's settings: the defaults with 100 full phone book records.
"$cli" defaults | sed 's/^PhBook_Count=0\r$/PhBook_Count=100\r/' >"$work/phone.txt"
for i in $(seq -w 1 100); do
  printf 'PhBook_Name=Name %s abcdefghijk\r\nPhBook_OfficeNum=0123456789012345678%s\r\n' "$i" "$i"
  printf 'PhBook_HomeNum=1123456789012345678%s\r\nPhBook_CellNum=2123456789012345678%s\r\n' "$i" "$i"
  printf 'PhBook_EmailAddr=person.%s@example.org.invalid.test.domain\r\n' "$i"
done >>"$work/phone.txt"
# FILE: the same, with a welcome message, an SSID and one phone book number changed.
sed -e 's/^DispWelcomeMsg=.*\r$/DispWelcomeMsg=BENCH\r/' -e 's/^Prof2_SSID=.*\r$/Prof2_SSID=bench\r/' \
    -e 's/^PhBook_OfficeNum=0123456789012345678050\r$/PhBook_OfficeNum=999\r/' \
    "$work/phone.txt" >"$work/file.txt"
# Padded with comment lines to 28 KB, as large as a file with the security settings may be.
while [ "$(stat -c %s "$work/file.txt")" -lt $((28672 - 66)) ]; do
  printf '#%063d\r\n' 0 >>"$work/file.txt"
done
"$cli" check "$work/file.txt" >/dev/null || { echo "bench: the generated file has bad lines" >&2; exit 1; }
cp "$work/phone.txt" "$work/phone.state"

"$sim" --listen 127.0.0.1:0 --tftp-port "$tftp_port" --state "$work/phone.state" \
  >"$work/port" 2>"$work/phonesim.log" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -n 1 "$work/port")
[ -n "$port" ] || { echo "bench: phonesim did not start" >&2; exit 1; }

common=(--password tarbu --phone 127.0.0.1 --phone-port "$port" --tftp-port "$tftp_port")
export MIVO_ADMIN_STORE=$work/no-admin-store MIVO_STATE_DIR=$work/state MIVO_CLI_TIMING=1

# Runs one command; prints its time without the keep-alive pauses, in milliseconds.
timed() {
  "$cli" "$@" "${common[@]}" 2>"$work/err" >"$work/out" || {
    echo "bench: mivo-cli $1 failed:" >&2; cat "$work/err" >&2; exit 1; }
  sed -n 's/^mivo-cli: timing: \([0-9]*\) ms in all, \([0-9]*\) ms in keep-alive pauses$/\1 \2/p' \
    "$work/err" | { read -r all paused; echo $((all - paused)); }
}

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

imports=$(for _ in $(seq "$rounds"); do timed import -o "$work/back.txt"; done)
plans=$(for _ in $(seq "$rounds"); do timed plan "$work/file.txt"; done)
tail -n 1 "$work/out" | grep -qx '3 changes' || { echo "bench: unexpected plan:" >&2; cat "$work/out" >&2; exit 1; }
import_ms=$(median <<<"$imports")
plan_ms=$(median <<<"$plans")
echo "file: $(stat -c %s "$work/file.txt") bytes, phonesim on 127.0.0.1:$port, $rounds rounds each"
echo "import: median ${import_ms} ms without keep-alive pauses (runs: $(echo $imports))"
echo "plan:   median ${plan_ms} ms without keep-alive pauses (runs: $(echo $plans))"
echo "plan adds $((plan_ms - import_ms)) ms to the import (goal: under 20 ms)"
