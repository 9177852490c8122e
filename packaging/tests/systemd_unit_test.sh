#!/usr/bin/env bash
# Usage: systemd_unit_test.sh UNIT EXAMPLE_CONF SYSUSERS
# The bench's service unit passes systemd-analyze verify as an instance (in a root of
# its own, so that no systemd needs to run and nothing of this machine is used), keeps
# the hardening systemd-analyze security rates OK, runs as the user the sysusers file
# makes, and the example configuration sets only BENCH_OPTIONS. Skipped (77) without
# systemd-analyze (scripts/setup-packages.sh installs systemd).
set -uo pipefail
unit=$1
example=$2
sysusers=$3
command -v systemd-analyze >/dev/null || { echo "skipped: no systemd-analyze"; exit 77; }
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/usr/bin" "$root/usr/lib/systemd" "$root/etc/mivo"
# The targets every service needs, and a stand-in for the program it starts.
cp -r /usr/lib/systemd/system "$root/usr/lib/systemd/"
cp "$unit" "$root/usr/lib/systemd/system/"
printf '#!/bin/sh\n' >"$root/usr/bin/mivo-cli"
chmod 0755 "$root/usr/bin/mivo-cli"
cp "$example" "$root/etc/mivo/bench-example.conf"

instance=$(basename "$unit" | sed 's/@\.service$/@example.service/')
said=$(systemd-analyze verify --man=no --root="$root" "$instance" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "systemd-analyze verify $instance: status $status"
[ -z "$said" ] || fail "systemd-analyze verify $instance says: $said"

rating=$(systemd-analyze security --offline=yes --root="$root" "$instance" 2>&1 | tail -n 1)
echo "$rating"
grep -q 'Overall exposure level .*: [0-9.]* OK' <<<"$rating" ||
  fail "the unit's exposure is rated worse than OK: $rating"

user=$(sed -n 's/^User=//p' "$unit")
grep -q "^u $user " "$sysusers" || fail "$sysusers does not make the unit's user $user"
for setting in NoNewPrivileges=yes ProtectSystem=strict StateDirectory=mivo-bench/%i \
               EnvironmentFile=/etc/mivo/bench-%i.conf; do
  grep -qx "$setting" "$unit" || fail "the unit lacks $setting"
done
variables=$(grep -v '^[[:space:]]*\(#\|$\)' "$example" | sed 's/=.*//' | sort -u)
[ "$variables" = BENCH_OPTIONS ] || fail "$example sets other variables than BENCH_OPTIONS: $variables"
[ "$failures" -eq 0 ] && echo "$instance verified"
exit $((failures > 0))
