#!/usr/bin/env bash
# Prints the memory `mivo-cli log` takes for a long audit log against its memory for a log
# of one row, measured in the same run: log streams its rows, so the two should be about
# the same (a log of 300,000 rows once took 360 MB). Also times each form.
#
#   scripts/bench-log.sh [BUILD_DIR] [ROWS]
#
# BUILD_DIR holds mivo/cli/mivo-cli (default build/default); ROWS audit rows (default
# 300000) are added to a history of its own with the sqlite3 shell, as many benches would
# have written them. Needs sqlite3 and GNU time (/usr/bin/time).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
rows=${2:-300000}
cli=$build/mivo/cli/mivo-cli
[ -x "$cli" ] || { echo "bench: build mivo-cli in $build first" >&2; exit 1; }
command -v sqlite3 >/dev/null && [ -x /usr/bin/time ] ||
  { echo "bench: needs sqlite3 and /usr/bin/time" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MIVO_STATE_DIR=$work/state
"$cli" log >/dev/null  # makes the history
sqlite3 "$MIVO_STATE_DIR/history.sqlite" "
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
  INSERT INTO audit (time, user, host, mac, operation, result, changed)
  SELECT printf('2024-05-%02dT%02d:%02d:%02dZ', 1 + i / 86400, (i / 3600) % 24, (i / 60) % 60,
                i % 60),
         'admin', 'bench-pc', printf('02:00:00:00:%02X:%02X', (i / 256) % 256, i % 256),
         'export', 'ok', 'Prof1_SSID,DispWelcomeMsg,PhoneLockPW'
  FROM n;"

# Peak resident memory in KB and seconds of `mivo-cli log ARGS`, its output discarded.
measure() { /usr/bin/time -f '%M %e' "$cli" log "$@" 2>&1 >/dev/null | tail -n 1; }
read -r one_kb _ < <(measure --limit 1)
for form in "" --json; do
  read -r kb seconds < <(measure $form)
  awk -v rows="$rows" -v form="${form:-table}" -v kb="$kb" -v one="$one_kb" -v s="$seconds" \
    'BEGIN { printf "log (%s), %d rows: %.1f MB peak, %.2f x the memory of one row " \
             "(%.1f MB); %s s\n", form, rows, kb / 1024, kb / one, one / 1024, s }'
done
read -r kb seconds < <(measure --limit 100)
echo "log --limit 100 of $rows rows: $((kb / 1024)) MB peak, $seconds s"
