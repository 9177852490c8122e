#!/usr/bin/env bash
# TCP throughput through valmor-tap against a plain veth pair, measured in the
# same run: iperf3 from a host namespace to a phone namespace through the
# driver (adapter TAP, simulated device, phone's TAP), then the same between
# two namespaces joined by veth. Prints both, their ratio and the CPU use of
# valmor-tap. Needs root and iperf3; everything runs in namespaces this script
# makes and deletes.
#
# Usage: valmor/tap/bench/iperf_bench.sh [VALMOR_TAP] [SECONDS]
#   VALMOR_TAP  default build/default/valmor/tap/valmor-tap
#   SECONDS     length of each iperf3 run, default 5
set -euo pipefail

tap_program=${1:-build/default/valmor/tap/valmor-tap}
seconds=${2:-5}
[ "$(id -u)" -eq 0 ] || { echo "iperf_bench: needs root" >&2; exit 1; }
command -v iperf3 >/dev/null || { echo "iperf_bench: iperf3 missing (scripts/setup-packages.sh)" >&2; exit 1; }
[ -x "$tap_program" ] || { echo "iperf_bench: no valmor-tap at $tap_program" >&2; exit 1; }

tag=vb$$
host=${tag}h phone=${tag}p left=${tag}l right=${tag}r
tap_pid=""
cleanup() {
  [ -n "$tap_pid" ] && kill -TERM "$tap_pid" 2>/dev/null && wait "$tap_pid" 2>/dev/null
  for ns in "$host" "$phone" "$left" "$right"; do ip netns delete "$ns" 2>/dev/null || true; done
}
trap cleanup EXIT
for ns in "$host" "$phone" "$left" "$right"; do
  ip netns add "$ns"
  ip -n "$ns" link set lo up
done

# Runs iperf3 from namespace $1 to the server at $3 in namespace $2; prints
# the receiver's Mbit/s.
measure() {
  ip netns exec "$2" iperf3 -s -1 -B "$3" >/dev/null 2>&1 &
  local server=$!
  sleep 0.5
  ip netns exec "$1" iperf3 -c "$3" -t "$seconds" -f m | awk '/receiver/ { print $(NF-2) }'
  wait "$server" || true
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Through the driver.
ip netns exec "$host" "$tap_program" --ifname vlt0 --phone-netns "$phone" --phone-ifname eth0 \
  >"/tmp/$tag.out" 2>"/tmp/$tag.err" &
tap_pid=$!
for _ in $(seq 50); do grep -q ready "/tmp/$tag.out" 2>/dev/null && break; sleep 0.1; done
grep -q ready "/tmp/$tag.out" || { cat "/tmp/$tag.err" >&2; exit 1; }
ip -n "$host" addr add 192.168.1.2/24 dev vlt0
ip -n "$phone" addr add 192.168.1.1/24 dev eth0
ip netns exec "$host" ping -c 1 -W 2 192.168.1.1 >/dev/null
ticks_before=$(cpu_ticks "$tap_pid")
time_before=$(date +%s.%N)
tap_mbits=$(measure "$host" "$phone" 192.168.1.1)
ticks_after=$(cpu_ticks "$tap_pid")
time_after=$(date +%s.%N)
hz=$(getconf CLK_TCK)
tap_cpu=$(awk -v t=$((ticks_after - ticks_before)) -v hz="$hz" -v a="$time_before" -v b="$time_after" \
  'BEGIN { printf "%.0f", 100 * t / hz / (b - a) }')
stats=$(ip netns exec "$host" "$tap_program" --ifname vlt0 --stats)
kill -TERM "$tap_pid"; wait "$tap_pid" || true; tap_pid=""
rm -f "/tmp/$tag.out" "/tmp/$tag.err"

# A plain veth pair.
ip -n "$left" link add veth0 type veth peer name veth1 netns "$right"
ip -n "$left" addr add 10.58.37.1/24 dev veth0
ip -n "$right" addr add 10.58.37.2/24 dev veth1
ip -n "$left" link set veth0 up
ip -n "$right" link set veth1 up
veth_mbits=$(measure "$left" "$right" 10.58.37.2)

echo "valmor-tap: $tap_mbits Mbit/s (valmor-tap used ${tap_cpu}% of one core; 2 cores in all)"
echo "veth:       $veth_mbits Mbit/s"
awk -v a="$tap_mbits" -v b="$veth_mbits" 'BEGIN { printf "ratio valmor-tap/veth: %.3f\n", a / b }'
awk -v a="$tap_mbits" 'BEGIN { printf "goal of 480 Mbit/s through the driver: %s\n", (a >= 480 ? "met" : "NOT met") }'
echo "driver and device counters after the run:"
echo "$stats" | grep -E '^(xmit_ok|rcv_ok|xmit_error|rcv_error|rcv_no_buffer|far_end_dropped) ' | sed 's/^/  /'
