#!/usr/bin/env bash
# Times a full export of a 30 KB configuration file and an import back, through mivo-cli
# against phonesim on loopback, and prints the figures: the wall time of each command,
# the part spent in the keep-alive pauses in which the utility waits for the phone
# (settimeout, 1.2 s each), and the rest. Then times `plan` of the file against the same
# phone and prints what it adds to the import without the pauses (its own work: reading
# and checking the file, comparing it with the phone's settings, the history's rows).
#
#   scripts/bench-export-import.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR holds mivo/cli/mivo-cli and phonesim/phonesim (default build/default);
# ROUNDS defaults to 5. Nothing leaves the machine: phonesim listens on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
rounds=${2:-5}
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

# A free UDP port for the utility's TFTP server.
tftp_port=""
for p in $(shuf -i 20000-60000 -n 50); do
  if ! ss -Hlun "sport = :$p" | grep -q .; then tftp_port=$p; break; fi
done
[ -n "$tftp_port" ] || { echo "bench: no free UDP port found" >&2; exit 1; }

# The file: the defaults with 100 full phone book records, padded with comment lines to
# 28 KB so that the security settings the export appends still fit into the 30 KB buffer.
file=$work/PhoneCNF.txt
"$cli" defaults | sed 's/^PhBook_Count=0\r$/PhBook_Count=100\r/' >"$file"
for i in $(seq -w 1 100); do
  printf 'PhBook_Name=Name %s abcdefghijk\r\nPhBook_OfficeNum=0123456789012345678%s\r\n' "$i" "$i"
  printf 'PhBook_HomeNum=1123456789012345678%s\r\nPhBook_CellNum=2123456789012345678%s\r\n' "$i" "$i"
  printf 'PhBook_EmailAddr=person.%s@example.org.invalid.test.domain\r\n' "$i"
done >>"$file"
target=28672
while [ "$(stat -c %s "$file")" -lt $((target - 66)) ]; do
  printf '#%063d\r\n' 0 >>"$file"
done
"$cli" check "$file" >/dev/null || { echo "bench: the generated file has bad lines" >&2; exit 1; }

"$sim" --listen 127.0.0.1:0 --tftp-port "$tftp_port" >"$work/port" 2>"$work/phonesim.log" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -n 1 "$work/port")
[ -n "$port" ] || { echo "bench: phonesim did not start" >&2; exit 1; }

common=(--password tarbu --phone 127.0.0.1 --phone-port "$port" --tftp-port "$tftp_port")
export MIVO_ADMIN_STORE=$work/no-admin-store MIVO_STATE_DIR=$work/state MIVO_CLI_TIMING=1

# Runs one command; prints "ALL PAUSED" in milliseconds from its timing line.
timed() {
  "$cli" "$@" "${common[@]}" 2>"$work/err" >/dev/null || {
    echo "bench: mivo-cli $1 failed:" >&2; cat "$work/err" >&2; exit 1; }
  sed -n 's/^mivo-cli: timing: \([0-9]*\) ms in all, \([0-9]*\) ms in keep-alive pauses$/\1 \2/p' "$work/err"
}

report() {  # NAME, then lines "ALL PAUSED"; also keeps the median without pauses in $work/NAME
  local name=$1 all=() rest=() paused=() a p
  while read -r a p; do all+=("$a"); rest+=($((a - p))); paused+=("$p"); done
  mapfile -t all < <(printf '%s\n' "${all[@]}" | sort -n)
  mapfile -t rest < <(printf '%s\n' "${rest[@]}" | sort -n)
  local n=${#rest[@]} m=$(( (${#rest[@]} - 1) / 2 ))
  printf '%-7s %d rounds: wall median %d ms (min %d), in keep-alive pauses %d ms; without them median %d ms (min %d, max %d)\n' \
    "$name" "$n" "${all[$m]}" "${all[0]}" "${paused[0]}" "${rest[$m]}" "${rest[0]}" "${rest[$((n - 1))]}"
  echo "${rest[$m]}" >"$work/$name"
}

echo "file: $(stat -c %s "$file") bytes ($(wc -l <"$file") lines), phonesim on 127.0.0.1:$port, TFTP port $tftp_port"
# --force: from the second round on the phone holds the file already, and an export
# without it would send nothing.
for _ in $(seq "$rounds"); do timed export "$file" --yes --force; done | report export
for _ in $(seq "$rounds"); do timed import -o "$work/back.txt"; done | report import
echo "imported file: $(stat -c %s "$work/back.txt") bytes"
for _ in $(seq "$rounds"); do timed plan "$file"; done | report plan
echo "plan adds $(( $(cat "$work/plan") - $(cat "$work/import") )) ms to the import without the pauses (goal: under 20 ms)"
