#!/usr/bin/env bash
# The utility reaching the phone through the driver, as on the original
# system, inside two network namespaces that this script makes and deletes:
# valmor-tap runs the driver core with its adapter (alias "Velto 5837 USB
# Ethernet Adapter") in the PC's namespace and the phone's side of the
# simulated device in the phone's namespace, where phonesim listens on
# 192.168.1.1. mivo-cli connect runs without endpoint overrides: its USB link
# address setup finds the adapter by its alias and gives it 192.168.1.2.
# Needs root. Nothing leaves the two namespaces.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "demo-usb-link: needs root (TAP interfaces, namespaces)" >&2; exit 1; }

bash scripts/setup-packages.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target valmor-tap mivo-cli phonesim

build=build/default
tap=$build/valmor/tap/valmor-tap
pc=velto-pc-$$
phone=velto-phone-$$
work=$(mktemp -d)
tap_pid="" sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  [ -n "$tap_pid" ] && kill "$tap_pid" 2>/dev/null && wait "$tap_pid" 2>/dev/null
  ip netns delete "$pc" 2>/dev/null || true
  ip netns delete "$phone" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "=== namespaces $pc (the PC) and $phone (the phone)"
for ns in "$pc" "$phone"; do
  ip netns add "$ns"
  ip -n "$ns" link set lo up
done

echo "=== valmor-tap: adapter vlt0 in $pc, the phone's side eth0 in $phone"
ip netns exec "$pc" "$tap" --ifname vlt0 --phone-netns "$phone" --phone-ifname eth0 \
  >"$work/tap.out" 2>"$work/tap.err" &
tap_pid=$!
for _ in $(seq 50); do grep -q ready "$work/tap.out" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$work/tap.out" || { cat "$work/tap.err" >&2; exit 1; }
ip -n "$phone" addr add 192.168.1.1/24 dev eth0

echo "=== phonesim on 192.168.1.1:5001 in $phone"
ip netns exec "$phone" "$build/phonesim/phonesim" --allow-remote --listen 192.168.1.1:5001 \
  2>"$work/phonesim.log" &
sim_pid=$!
sleep 0.5

echo "=== mivo-cli connect in $pc, without overrides"
ip netns exec "$pc" env -u MIVO_PHONE_ADDRESS -u MIVO_PHONE_PORT -u MIVO_TFTP_PORT \
  "$build/mivo/cli/mivo-cli" connect

echo "=== mivo-cli export and import through the adapter"
"$build/mivo/cli/mivo-cli" defaults -o "$work/PhoneCNF.txt"
ip netns exec "$pc" env -u MIVO_PHONE_ADDRESS -u MIVO_PHONE_PORT -u MIVO_TFTP_PORT \
  MIVO_ADMIN_STORE="$work/admin-password" \
  "$build/mivo/cli/mivo-cli" export "$work/PhoneCNF.txt" --password tarbu --yes
ip netns exec "$pc" env -u MIVO_PHONE_ADDRESS -u MIVO_PHONE_PORT -u MIVO_TFTP_PORT \
  MIVO_ADMIN_STORE="$work/admin-password" \
  "$build/mivo/cli/mivo-cli" import -o "$work/back.txt" --password tarbu
head -3 "$work/back.txt"

echo "=== ip addr of the adapter"
ip -n "$pc" addr show dev vlt0

echo "=== the driver's statistics (valmor-tap --stats)"
ip netns exec "$pc" "$tap" --ifname vlt0 --stats
