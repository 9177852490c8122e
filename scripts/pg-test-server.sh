#!/usr/bin/env bash
# A throwaway PostgreSQL 15 server for the store's tests: made with initdb in a new
# temporary folder, run by pg_ctl as an unprivileged user (the system user mivo-pgtest,
# made when missing, when run as root; else the calling user), listening on a Unix
# socket in that folder and on a free loopback port with TLS (a certificate authority
# and a server certificate for localhost/127.0.0.1 made here), with trust for local
# connections. Nothing else on the machine is touched.
#
# Usage: scripts/pg-test-server.sh start STATE   (STATE: a file this writes)
#        scripts/pg-test-server.sh stop STATE
# STATE holds shell assignments: PGTEST_DIR, PGTEST_PORT, PGTEST_SOCKET, PGTEST_TLS.
# Exit 0 when the server answers; non-zero, with the server's log, when it cannot start.
set -euo pipefail

command=${1:-}
state=${2:-}
if [ -z "$command" ] || [ -z "$state" ]; then
  echo "usage: $0 start|stop STATE" >&2
  exit 2
fi

bindir=/usr/lib/postgresql/15/bin
[ -x "$bindir/initdb" ] || bindir=$(dirname "$(command -v initdb)")

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u mivo-pgtest -- "$@"
  else
    "$@"
  fi
}

stop() {
  [ -f "$state" ] || return 0
  # shellcheck disable=SC1090
  . "$state"
  if [ -n "${PGTEST_DIR:-}" ] && [ -d "$PGTEST_DIR/data" ]; then
    as_server "$bindir/pg_ctl" -D "$PGTEST_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  [ -n "${PGTEST_DIR:-}" ] && rm -rf "$PGTEST_DIR"
  rm -f "$state"
}

case "$command" in
  stop)
    stop
    exit 0
    ;;
  start) ;;
  *)
    echo "$0: unknown command $command" >&2
    exit 2
    ;;
esac

stop  # a server an earlier run left behind
if [ "$(id -u)" -eq 0 ] && ! id mivo-pgtest >/dev/null 2>&1; then
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin mivo-pgtest
fi
dir=$(mktemp -d /tmp/mivo-pgtest.XXXXXX)
chmod 0755 "$dir"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

tls="$dir/tls"
mkdir "$tls"
openssl_quiet() { openssl "$@" >/dev/null 2>&1; }
for ca in ca wrong-ca; do
  openssl_quiet req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=mivo test $ca" \
    -keyout "$tls/$ca.key" -out "$tls/$ca.crt"
done
openssl_quiet req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
  -keyout "$tls/server.key" -out "$tls/server.csr"
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$tls/san.ext"
openssl_quiet x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" \
  -CAcreateserial -days 2 -extfile "$tls/san.ext" -out "$tls/server.crt"
chmod 0644 "$tls"/*.crt
if [ "$(id -u)" -eq 0 ]; then chown -R mivo-pgtest "$dir"; fi
chmod 0600 "$tls/server.key"

as_server "$bindir/initdb" -D "$dir/data" -U postgres --auth=trust --no-sync -E UTF8 \
  --locale=C >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
ssl = on
ssl_cert_file = '$tls/server.crt'
ssl_key_file = '$tls/server.key'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 80
shared_buffers = 32MB
CONF
cat >"$dir/data/pg_hba.conf" <<HBA
local all all trust
hostssl all all 127.0.0.1/32 trust
HBA
{
  echo "PGTEST_DIR=$dir"
  echo "PGTEST_PORT=$port"
  echo "PGTEST_SOCKET=$dir"
  echo "PGTEST_TLS=$tls"
} >"$state"
if ! as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null; then
  cat "$dir/server.log" >&2 || true
  exit 1
fi
echo "pg-test-server: PostgreSQL on $dir and 127.0.0.1:$port"
