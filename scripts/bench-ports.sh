#!/usr/bin/env bash
# Benchmark of mivo-cli bench with several ports, in network namespaces this script makes
# and removes (root): a bench namespace with one veth end per port (alias "Velto 5837
# USB"), each other end in a phone namespace at 192.168.1.1/24 with a phonesim. A driver
# plugs the next phone into a port as soon as the port said its row (no handling time).
# The link's own keep-alive pauses are kept. Prints, for 1, 2, 4 and 8 ports: phones per
# hour, each phone's mean time against its time alone, the bench's CPU time per phone
# beyond the pauses, and its memory per port, with the ratios to the goals.
#
# Usage: scripts/bench-ports.sh [BUILD_DIR] [PHONES_PER_PORT]
set -euo pipefail
build=${1:-build/default}
per_port=${2:-3}
cli=$(realpath "$build/mivo/cli/mivo-cli")
phonesim=$(realpath "$build/phonesim/phonesim")
[[ $(id -u) == 0 ]] || { echo "bench-ports.sh: needs root (network namespaces)" >&2; exit 77; }
[[ -x $cli && -x $phonesim ]] || { echo "bench-ports.sh: build mivo-cli and phonesim first" >&2; exit 1; }

work=$(mktemp -d)
prefix="bench-ports-$$"
spaces=()
pids=()
cleanup() {
  local pid space
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  # Whatever still runs in our namespaces (phones) ends with them.
  for space in $(ip netns list | awk -v p="$prefix-" 'index($1, p) == 1 {print $1}'); do
    for pid in $(ip netns pids "$space" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
    ip netns delete "$space" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

space() {  # makes a namespace of ours, removed on exit
  local name="$prefix-$1"
  ip netns add "$name"
  ip -n "$name" link set lo up
  spaces+=("$name")
}

fleet() {  # the inventory of $1 phones, templates, secrets
  local phones=$1 i
  printf 'Prof1_Name=Office\r\nProf1_SSID=base-net\r\n' >"$work/base.txt"
  mkdir -p "$work/groups"
  printf 'PhoneLockPW=1357\n' >"$work/secrets"
  chmod 600 "$work/secrets"
  printf 'MAC,Prof1_SSID,DispWelcomeMsg\r\n' >"$work/inv.csv"
  for ((i = 1; i <= phones; i++)); do
    printf '02:00:00:00:%02X:%02X,net-%d,Hello %d\r\n' $((0x70 + i / 256)) $((i % 256)) "$i" "$i" \
      >>"$work/inv.csv"
  done
}

mac_of() { printf '02:00:00:00:%02X:%02X' $((0x70 + $1 / 256)) $(($1 % 256)); }

# One port's operator: plugs phones $2.. ($3 of them) into port $1 one after another.
drive_port() {
  local port=$1 first=$2 count=$3 n usb="usb$1" phone_space="$prefix-p$1" bench_space="$prefix-b"
  for ((n = first; n < first + count; n++)); do
    local mac
    mac=$(mac_of "$n")
    ip -n "$phone_space" link add eth0 type veth peer name "$usb"
    ip -n "$phone_space" addr add 192.168.1.1/24 dev eth0
    ip -n "$phone_space" link set eth0 up
    ip netns exec "$phone_space" "$phonesim" --allow-remote --listen 192.168.1.1:5001 \
      --tftp-port 69 --mac "$mac" --firmware-version P006.2.0 2>/dev/null &
    local phone=$!
    ip -n "$phone_space" link set "$usb" alias 'Velto 5837 USB'
    ip -n "$phone_space" link set "$usb" netns "$bench_space"
    ip -n "$bench_space" link set "$usb" up
    until grep -q "bench: $usb: $mac.*unplug it" "$work/err"; do sleep 0.05; done
    ip -n "$bench_space" link del "$usb" 2>/dev/null || true
    kill "$phone" 2>/dev/null || true
    wait "$phone" 2>/dev/null || true
  done
}

# Runs the bench with $1 ports; appends "ports phones ms cpu_ms rss_kb mean_ms" to results.
run() {
  local ports=$1 port
  spaces=()
  rm -rf "$work/state" "$work/err" "$work/report.csv" "$work/report.csv.lock"
  space b
  for ((port = 0; port < ports; port++)); do space "p$port"; done
  : >"$work/err"
  ip netns exec "$prefix-b" env -u MIVO_PHONE_ADDRESS -u MIVO_PHONE_PORT -u MIVO_TFTP_PORT \
    MIVO_STATE_DIR="$work/state" MIVO_ADMIN_STORE="$work/no-store" \
    "$cli" bench --inventory "$work/inv.csv" --template "$work/base.txt" --group-dir \
    "$work/groups" --secrets "$work/secrets" --report "$work/report.csv" --password tarbu \
    --ports auto 2>"$work/err" &
  local bench=$!
  pids+=("$bench")
  until grep -q "plug in phones" "$work/err"; do sleep 0.05; done
  local start drivers=()
  start=$(date +%s%N)
  for ((port = 0; port < ports; port++)); do
    drive_port "$port" $((1 + port * per_port)) "$per_port" &
    drivers+=($!)
  done
  for port in "${drivers[@]}"; do wait "$port"; done
  local end
  end=$(date +%s%N)
  local stat rss
  stat=($(cut -d' ' -f14,15 "/proc/$bench/stat"))
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$bench/status")
  kill "$bench"
  wait "$bench" || true
  local ticks
  ticks=$(getconf CLK_TCK)
  local mean
  mean=$(awk -F, 'NR > 1 && $4 == "provisioned" {sum += $11; n++} END {printf "%d", n ? sum / n : 0}' \
    "$work/report.csv")
  local done_count
  done_count=$(grep -c ',provisioned,' "$work/report.csv" || true)
  echo "$ports $done_count $(((end - start) / 1000000)) $(((stat[0] + stat[1]) * 1000 / ticks)) $rss $mean" \
    >>"$work/results"
  for port in "${spaces[@]}"; do ip netns delete "$port" 2>/dev/null || true; done
  spaces=()
}

fleet $((8 * per_port))
for ports in 1 2 4 8; do
  run "$ports"
  echo "bench-ports.sh: $ports ports done" >&2
done
mapfile -t results <"$work/results"

echo
printf '%-6s %-7s %-9s %-12s %-14s %-14s %-12s\n' ports phones "time s" "phones/hour" "phone ms" \
  "CPU ms/phone" "RSS MB"
base_rate="" base_mean="" base_rss=""
for line in "${results[@]}"; do
  read -r ports phones ms cpu rss mean <<<"$line"
  rate=$(awk -v p="$phones" -v ms="$ms" 'BEGIN {printf "%.0f", p * 3600000 / ms}')
  # CPU beyond the pauses: the pauses are waits, not CPU; the process's CPU per phone.
  cpu_phone=$(awk -v c="$cpu" -v p="$phones" 'BEGIN {printf "%.0f", c / p}')
  printf '%-6s %-7s %-9s %-12s %-14s %-14s %-12s\n' "$ports" "$phones" \
    "$(awk -v ms="$ms" 'BEGIN {printf "%.1f", ms / 1000}')" "$rate" "$mean" "$cpu_phone" \
    "$(awk -v r="$rss" 'BEGIN {printf "%.1f", r / 1024}')"
  if [[ -z $base_rate ]]; then
    base_rate=$rate base_mean=$mean base_rss=$rss
  fi
  last_rate=$rate last_mean=$mean last_rss=$rss last_ports=$ports last_cpu=$cpu_phone
done
echo
awk -v r8="$last_rate" -v r1="$base_rate" -v m8="$last_mean" -v m1="$base_mean" \
  -v s8="$last_rss" -v s1="$base_rss" -v n="$last_ports" -v cpu="$last_cpu" 'BEGIN {
  printf "phones per hour, %d ports / 1 port: %.2f (goal >= 7)\n", n, r8 / r1
  printf "a phone'"'"'s time on %d ports / alone: %.2f (goal <= 1.15)\n", n, m8 / m1
  printf "CPU time per phone on %d ports: %d ms (goal < 100 ms; the pauses cost no CPU)\n", n, cpu
  printf "memory per port: %.2f MB (goal < 8 MB; RSS growth from 1 to %d ports)\n", (s8 - s1) / 1024 / (n - 1), n
}'
