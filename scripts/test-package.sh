#!/usr/bin/env bash
# The package stage of scripts/test.sh: builds velto-tools_<version>_amd64.deb from the
# default preset's build (scripts/package.sh; nothing is compiled again after the
# default stage), checks its contents, installs it with apt-get as a user would, runs
# the installed programs from /usr/bin (mivo --version without a display, mivo-cli
# defaults, mivo-cli connect against phonesim on a free loopback port), checks the
# administrator password store of the post-install, and purges the package again.
# The machine is left as it was, also when a step fails: the package and whatever
# apt-get installed with it are purged, and /var/lib/mivo is compared with its state
# before the install. Installing needs root; without it only the package is built and
# checked.
# Usage: scripts/test-package.sh [BUILD_DIR]   (default: build/default)
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(bash scripts/package.sh "$@" | tail -n 1)
echo "=== package: $deb"
dpkg-deb --info "$deb"
contents=$(dpkg-deb --contents "$deb")
for path in /usr/bin/mivo /usr/bin/mivo-cli /usr/libexec/mivo/mivo-cli-whole /usr/bin/phonesim \
            /usr/bin/valmor-tool \
            /usr/bin/valmor-tap /usr/bin/nexinst \
            /usr/share/applications/org.velto.mivo.desktop \
            /usr/share/metainfo/org.velto.mivo.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/org.velto.mivo.svg \
            /usr/share/icons/hicolor/48x48/apps/org.velto.mivo.png \
            /usr/share/man/man1/mivo-cli.1.gz /usr/share/man/man1/nexinst.1.gz \
            /usr/share/bash-completion/completions/mivo-cli \
            /usr/share/doc/velto-tools/copyright /usr/lib/systemd/system/mivo-bench@.service \
            /usr/lib/sysusers.d/mivo-bench.conf /usr/share/doc/velto-tools/bench-example.conf; do
  grep -q " \.$path\$" <<<"$contents" || { echo "package: $path missing from $deb" >&2; exit 1; }
done
depends=$(dpkg-deb --field "$deb" Depends)
for library in libqt6widgets6 libqt6httpserver6 libqt6websockets6; do
  grep -q "$library" <<<"$depends" ||
    { echo "package: Depends lacks the Qt library $library: $depends" >&2; exit 1; }
done
# The shared store of several benches is reached through libpq.
grep -q 'libpq5' <<<"$depends" ||
  { echo "package: Depends lacks libpq5 (the shared store): $depends" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  echo "=== package: install, run and purge skipped (needs root)"
  exit 0
fi
known=$(dpkg-query -W -f='${db:Status-Abbrev}' velto-tools 2>/dev/null || true)
if [ -n "$known" ] && ! grep -q '^[up]n' <<<"$known"; then
  echo "package: velto-tools is on this machine (dpkg status \"${known% }\"); this stage" \
       "installs and purges it, so purge it first (apt-get purge velto-tools)" >&2
  exit 1
fi

work=$(mktemp -d)
installed_packages() {
  dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 ~ /^.i/ {print $2}' | sort
}
store_state() {
  if [ -e /var/lib/mivo ]; then
    find /var/lib/mivo -printf '%p %y %m %u %s\n' | sort
    find /var/lib/mivo -type f -exec md5sum {} + | sort
  else
    echo "no /var/lib/mivo"
  fi
}
installed_packages >"$work/packages-before"
store_state >"$work/store-before"

sim=""
installed=0
cleanup() {
  local status=$? restored=1
  set +e
  [ -n "$sim" ] && { kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; }
  if [ "$installed" = 1 ]; then
    echo "=== package: apt-get purge -y velto-tools"
    apt-get purge -y -q velto-tools
    installed_packages >"$work/packages-after"
    # Packages apt-get pulled in for velto-tools go with it.
    mapfile -t added < <(comm -13 "$work/packages-before" "$work/packages-after")
    if [ ${#added[@]} -gt 0 ]; then
      echo "=== package: apt-get purge -y ${added[*]} (installed with velto-tools)"
      apt-get purge -y -q "${added[@]}"
    fi
    installed_packages >"$work/packages-after"
    if ! cmp -s "$work/packages-before" "$work/packages-after"; then
      echo "package: the installed packages differ from before:" >&2
      diff "$work/packages-before" "$work/packages-after" >&2
      restored=0
    fi
    if dpkg-query -W -f='${db:Status-Abbrev}' velto-tools 2>/dev/null | grep -qv '^[up]n'; then
      echo "package: velto-tools is still known to dpkg after the purge:" >&2
      dpkg -l velto-tools >&2
      restored=0
    fi
    store_state >"$work/store-after"
    if ! cmp -s "$work/store-before" "$work/store-after"; then
      echo "package: /var/lib/mivo differs from before the install:" >&2
      diff "$work/store-before" "$work/store-after" >&2
      restored=0
    fi
    if [ "$restored" = 1 ]; then
      echo "=== package: purged; the machine is as before"
    else
      status=1
    fi
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

echo "=== package: apt-get install ./$(basename "$deb")"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$(realpath "$deb")"

echo "=== package: installed files"
desktop-file-validate /usr/share/applications/org.velto.mivo.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.velto.mivo.metainfo.xml
man -w mivo-cli phonesim valmor-tool valmor-tap nexinst mivo

store=/var/lib/mivo/admin-password
if grep -q '^no /var/lib/mivo$' "$work/store-before" || ! grep -q " $store\$" "$work/store-before"; then
  # The post-install made the store: the digest of "tarbu", nothing else, mode 0644.
  [ "$(stat -c %a "$store")" = 644 ] || { echo "package: $store is not mode 0644" >&2; exit 1; }
  [ "$(cat "$store")" = "$(printf '%s' tarbu | md5sum | cut -d ' ' -f 1)" ] ||
    { echo "package: $store does not hold the default digest" >&2; exit 1; }
  echo "post-install made $store (default password, mode 0644)"
else
  echo "$store was there before; the post-install left it"
fi

getent passwd mivo-bench >/dev/null ||
  { echo "package: the post-install did not make the bench service's user mivo-bench" >&2; exit 1; }
said=$(systemd-analyze verify --man=no mivo-bench@package-test.service 2>&1) && [ -z "$said" ] ||
  { echo "package: systemd-analyze verify of the installed mivo-bench@.service: $said" >&2; exit 1; }

echo "=== package: mivo --version (no display)"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= /usr/bin/mivo --version)
[ "$version" = "$(dpkg-query -W -f='${Version}' velto-tools)" ] ||
  { echo "package: mivo --version says \"$version\", the package is another version" >&2; exit 1; }
echo "$version"

echo "=== package: mivo-cli defaults"
/usr/bin/mivo-cli defaults -o "$work/defaults.txt"
head -n 1 "$work/defaults.txt" | grep -q '^Prof1_Name=Profile1' ||
  { echo "package: mivo-cli defaults wrote an unexpected file" >&2; exit 1; }
wc -l "$work/defaults.txt"

# A free UDP port for the utility's TFTP server; phonesim takes a free TCP port itself.
tftp_port=""
for p in $(shuf -i 20000-60000 -n 50); do
  if ! ss -Hlun "sport = :$p" | grep -q .; then tftp_port=$p; break; fi
done
[ -n "$tftp_port" ] || { echo "package: no free UDP port found" >&2; exit 1; }
/usr/bin/phonesim --listen 127.0.0.1:0 --tftp-port "$tftp_port" >"$work/port" 2>"$work/phonesim.log" &
sim=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
phone_port=$(head -n 1 "$work/port")
[ -n "$phone_port" ] || { echo "package: phonesim did not start" >&2; cat "$work/phonesim.log" >&2; exit 1; }

echo "=== package: mivo-cli connect (phonesim from /usr/bin on 127.0.0.1:$phone_port)"
MIVO_STATE_DIR="$work/state" timeout 60 /usr/bin/mivo-cli connect --phone 127.0.0.1 --phone-port "$phone_port" \
  --tftp-port "$tftp_port"
