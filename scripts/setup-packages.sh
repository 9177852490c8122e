#!/usr/bin/env bash
# Installs every Debian 12 package the project builds and tests with.
# Idempotent: when all packages are present it changes nothing and exits 0.
# Usage: scripts/setup-packages.sh [win64]
#   win64: also the Windows build of nexinst (MinGW-w64 cross compiler and its
#   libgcrypt) and Wine, which runs its tests; only the win64 preset needs them.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ qt6-base-dev libexpat1-dev nettle-dev libnl-route-3-dev
  libgtest-dev libgmock-dev libcli11-dev libinih-dev libbenchmark-dev pkg-config
  # the history of phones' settings: SQLite, its contents zstd frames (most a delta against
  # an earlier revision; zlib for what earlier versions wrote); the store a site's benches
  # share: PostgreSQL through libpq, a throwaway server in the tests (initdb/pg_ctl,
  # certificates made with openssl, run as a system user made by useradd)
  libsqlite3-dev sqlite3 zlib1g-dev libzstd-dev libpq-dev postgresql-15 openssl passwd
  # the bench's status page: Qt HTTP Server with Qt WebSockets; its tests drive Debian's
  # headless Chromium over its DevTools protocol (installed, as everything here, without
  # recommends); systemd-analyze checks the bench's service unit
  qt6-httpserver-dev qt6-websockets-dev chromium-headless-shell systemd
  # test peers and tools
  curl tftp-hpa atftp tftpd-hpa iproute2 xvfb xdotool x11-apps x11-utils xclip imagemagick
  iperf3 iputils-ping valgrind
  # install and Debian package: man pages, icons, validators, cpack's dpkg-shlibdeps
  help2man librsvg2-bin desktop-file-utils appstream dpkg-dev file
)
for extra in "$@"; do
  case "$extra" in
    win64) packages+=(g++-mingw-w64-x86-64-posix libgcrypt-mingw-w64-dev wine64) ;;
    *) echo "setup-packages: unknown package set \"$extra\" (known: win64)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-packages: all ${#packages[@]} packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup-packages: missing ${missing[*]}; run as root to install them" >&2
  exit 1
fi

echo "setup-packages: installing ${missing[*]}"
# Test peers such as tftpd-hpa must not start system services on port 69:
# the tests start their own servers on unprivileged loopback ports.
policy=/usr/sbin/policy-rc.d
made_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' >"$policy"
  chmod +x "$policy"
  made_policy=1
fi
trap '[ "$made_policy" = 1 ] && rm -f "$policy"' EXIT

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
