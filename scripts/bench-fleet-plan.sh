#!/usr/bin/env bash
# Times the fleet form of `mivo-cli plan` and prints it against its goal: the plan of 500
# phones over a history of 500 phones x 20 revisions of a 26 KB settings file (goal: under
# 2 s). The history is the one mivo_history_bench builds (the same phones, their last
# revision an export of the largest file Save writes); the inventory renders every phone
# from the defaults, three group templates, six cells and a secrets file of the site's
# keys, so each phone's plan is long (about 120 changes, its whole phone book removed).
#
#   scripts/bench-fleet-plan.sh [BUILD_DIR]
#
# BUILD_DIR holds mivo/cli/mivo-cli and mivo/history/bench/mivo_history_bench (default
# build/default). Building the history takes about half a minute. No phone is needed.
# Needs GNU time (/usr/bin/time).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
cli=$build/mivo/cli/mivo-cli
history_bench=$build/mivo/history/bench/mivo_history_bench
[ -x "$cli" ] && [ -x "$history_bench" ] ||
  { echo "bench: build mivo-cli and mivo_history_bench in $build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MIVO_STATE_DIR=$work/state

# The history: built by the history's benchmark, kept in MIVO_STATE_DIR.
"$history_bench" --benchmark_filter=BM_HistoryOfOnePhone >/dev/null 2>"$work/history.log"
grep '^built' "$work/history.log" || true

"$cli" defaults -o "$work/base.txt"
for profile in 1 2 3 4; do printf 'Prof%d_PresharedKey=ASCII\r\n' "$profile" >>"$work/base.txt"; done
mkdir "$work/groups"
printf 'Prof1_TransmitPower=50\r\nProf2_Name=Sales\r\n' >"$work/groups/Sales.txt"
printf 'Prof1_TransmitPower=100\r\nProf2_Name=Lab\r\n' >"$work/groups/Lab.txt"
printf 'Prof1_TransmitPower=5\r\n' >"$work/groups/Desk.txt"
groups=(Sales Lab Desk)
{
  printf 'MAC,Group,Prof1_SSID,DispWelcomeMsg,Prof1_DHCPclient,Prof2_SSID,Prof1_DataRate,VDPTTL\r\n'
  for i in $(seq 0 499); do
    printf '02:00:00:00:%02X:%02X,%s,net-%d,"Hello, %d",Enable,lab-%d,Auto,%d\r\n' \
      $((i / 256)) $((i % 256)) "${groups[$((i % 3))]}" "$i" "$i" "$i" $((i % 200))
  done
} >"$work/inv.csv"
# The keys the history's last revisions hold: unchanged, so no change.
for profile in 1 2 3 4; do
  printf 'Prof%d_Authentication=AKM\nProf%d_KeyASCIIpassword=secret-20\n' "$profile" "$profile"
done >"$work/fleet.secrets"
chmod 600 "$work/fleet.secrets"

# Wall time and CPU time (user + system: what the plan itself costs on a machine other
# work shares) of the best of three runs.
for form in text json; do
  option=""
  [ "$form" = json ] && option=--json
  best=""
  for _ in 1 2 3; do
    read -r wall cpu < <(/usr/bin/time -f '%e %U %S' "$cli" plan --inventory "$work/inv.csv" \
      --template "$work/base.txt" --group-dir "$work/groups" --secrets "$work/fleet.secrets" \
      $option 2>&1 >"$work/plan.$form" | tail -n 1 | awk '{ print $1 * 1000, ($2 + $3) * 1000 }')
    if [ -z "$best" ] || [ "$wall" -lt "$best" ]; then best=$wall; best_cpu=$cpu; fi
  done
  echo "plan ($form), 500 phones over 500 x 20 revisions: $best ms, $best_cpu ms of CPU" \
    "(goal: under 2000 ms; best of 3)"
done
tail -n 1 "$work/plan.text"
