#!/usr/bin/env bash
# Times the bench against phonesim on loopback and prints the figures against their goals:
# the time mivo-cli bench spends per phone beyond the keep-alive pauses in which it waits
# for the phone (goal: under 100 ms), from MIVO_CLI_TIMING; and `validate` of an
# inventory of 500 phones in three groups (goal: under 1 s).
#
#   scripts/bench-fleet.sh [BUILD_DIR] [PHONES] [--postgres]
#
# BUILD_DIR holds mivo/cli/mivo-cli and phonesim/phonesim (default build/default); PHONES
# (default 5) are plugged in one after another. With --postgres the bench runs a second
# time on a PostgreSQL store (a throwaway server of scripts/pg-test-server.sh, on a Unix
# socket and loopback) and both figures are printed side by side. Nothing leaves the
# machine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
phones=${2:-5}
postgres=${3:-}
cli=$build/mivo/cli/mivo-cli
sim=$build/phonesim/phonesim
[ -x "$cli" ] && [ -x "$sim" ] || { echo "bench: build mivo-cli and phonesim in $build first" >&2; exit 1; }

work=$(mktemp -d)
sim_pid=""
bench_pid=""
pg_state=""
cleanup() {
  [ -n "$pg_state" ] && scripts/pg-test-server.sh stop "$pg_state" >/dev/null 2>&1
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  [ -n "$bench_pid" ] && kill "$bench_pid" 2>/dev/null && wait "$bench_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export MIVO_ADMIN_STORE=$work/no-admin-store MIVO_STATE_DIR=$work/state

# The fleet: the defaults as base, three groups, 500 rows with six setting cells each.
"$cli" defaults -o "$work/base.txt"
mkdir "$work/groups"
printf 'Prof1_TransmitPower=50\r\nProf2_Name=Sales\r\n' >"$work/groups/Sales.txt"
printf 'Prof1_TransmitPower=100\r\nProf2_Name=Lab\r\n' >"$work/groups/Lab.txt"
printf 'Prof1_TransmitPower=5\r\n' >"$work/groups/Desk.txt"
groups=(Sales Lab Desk)
{
  printf 'MAC,Group,Prof1_SSID,DispWelcomeMsg,Prof1_DHCPclient,Prof2_SSID,Prof1_DataRate,VDPTTL\r\n'
  for i in $(seq 1 500); do
    printf '02:00:00:00:%02X:%02X,%s,net-%d,"Hello, %d",Enable,lab-%d,Auto,%d\r\n' \
      $((i / 256)) $((i % 256)) "${groups[$((i % 3))]}" "$i" "$i" "$i" $((i % 200))
  done
} >"$work/inv.csv"

ms() { date +%s%3N; }
best=""
for _ in 1 2 3; do
  start=$(ms)
  "$cli" validate --inventory "$work/inv.csv" --template "$work/base.txt" --group-dir "$work/groups" 2>/dev/null
  took=$(($(ms) - start))
  [ -z "$best" ] || [ "$took" -lt "$best" ] && best=$took
done
echo "validate, 500 phones: $best ms (goal: under 1000 ms; best of 3)"

# The bench: phones plugged in one after another on one port.
tftp_port=""
for p in $(shuf -i 20000-60000 -n 50); do
  if ! ss -Hlun "sport = :$p" | grep -q .; then tftp_port=$p; break; fi
done
"$sim" --listen 127.0.0.1:0 --tftp-port "$tftp_port" >"$work/port" 2>/dev/null &
sim_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -n 1 "$work/port")
kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=""

# One bench run of $phones phones on the store in $MIVO_STORE (the SQLite file when unset);
# prints the milliseconds per phone beyond the pauses.
bench_run() {
  rm -rf "$work/state" "$work/report.csv" "$work/report.csv.lock" "$work/bench.log"
  [ -z "${MIVO_STORE:-}" ] || "$cli" store migrate >/dev/null
  MIVO_CLI_TIMING=1 "$cli" bench --inventory "$work/inv.csv" --template "$work/base.txt" \
    --group-dir "$work/groups" --report "$work/report.csv" --max-phones "$phones" \
    --password tarbu --phone 127.0.0.1 --phone-port "$port" --tftp-port "$tftp_port" \
    2>"$work/bench.log" &
  bench_pid=$!
  for i in $(seq 1 "$phones"); do
    before=$(grep -c "unplug it" "$work/bench.log" || true)
    "$sim" --listen "127.0.0.1:$port" --tftp-port "$tftp_port" \
      --mac "$(printf '02:00:00:00:%02X:%02X' $((i / 256)) $((i % 256)))" >/dev/null 2>&1 &
    sim_pid=$!
    for _ in $(seq 600); do
      [ "$(grep -c "unplug it" "$work/bench.log" || true)" -gt "$before" ] && break
      sleep 0.1
    done
    kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=""
  done
  wait "$bench_pid" || true; bench_pid=""
  done_count=$(grep -c "provisioned" "$work/report.csv" || true)
  [ "$done_count" -eq "$phones" ] || { echo "bench: only $done_count of $phones provisioned" >&2; exit 1; }
  # Each visit to a phone prints "timing: ALL ms in all, PAUSED ms in keep-alive pauses".
  sed -n 's/.*timing: \([0-9]*\) ms in all, \([0-9]*\) ms in keep-alive pauses.*/\1 \2/p' \
    "$work/bench.log" | awk -v phones="$phones" '{ all += $1; paused += $2 }
      END { printf "%.0f %.0f %.0f\n", all / phones, paused / phones, (all - paused) / phones }'
}

read -r all paused beyond <<<"$(bench_run)"
echo "bench, $phones phones (SQLite store): $all ms per phone in all, $paused ms in the" \
  "phone's pauses, $beyond ms beyond them (goal: under 100 ms)"
if [ "$postgres" = --postgres ]; then
  pg_state=$work/pg.state
  scripts/pg-test-server.sh start "$pg_state" >/dev/null
  # shellcheck disable=SC1090
  . "$pg_state"
  psql "host=$PGTEST_SOCKET port=$PGTEST_PORT user=postgres dbname=postgres" -qc \
    "CREATE DATABASE bench_fleet" >/dev/null
  read -r pg_all pg_paused pg_beyond <<<"$(MIVO_STORE="host=$PGTEST_SOCKET port=$PGTEST_PORT \
user=postgres dbname=bench_fleet" bench_run)"
  echo "bench, $phones phones (PostgreSQL store): $pg_all ms per phone in all, $pg_paused ms" \
    "in the phone's pauses, $pg_beyond ms beyond them"
  echo "PostgreSQL - SQLite, per phone beyond the pauses: $((pg_beyond - beyond)) ms" \
    "(goal: within 50 ms)"
fi
