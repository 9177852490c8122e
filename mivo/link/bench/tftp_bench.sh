#!/usr/bin/env bash
# Serves an 8 MiB file on loopback from `mivo-cli tftp-serve` and from tftpd-hpa (in.tftpd)
# to the same clients (atftp and curl), alternating the servers run by run, with servers
# and clients pinned to one core, and prints per client the median wall time of each
# server, the ratio ours/theirs (goal: at most 0.90), the CPU time per transfer of server
# and client, and the ratio of those sums, which load from elsewhere on the machine
# disturbs far less than wall times; then the system calls per block of each server
# (strace) and, with --instructions, the user-space instructions per transfer of each
# server (callgrind). --qt-event-loop measures tftp-serve --qt-event-loop, the server as
# the Qt program runs it. Not part of ctest; run it by hand, on the default
# (RelWithDebInfo) or a release build:
#
#   bash mivo/link/bench/tftp_bench.sh [--runs N] [--core C] [--clients "atftp curl"]
#                                      [--instructions] [--qt-event-loop] [path/to/mivo-cli]
#
# Pinned, a lock-step transfer costs the sum of client, server and kernel work per block;
# unpinned, it measures how fast the scheduler wakes a process on the other core instead.
# Load from elsewhere on the machine falls on both servers alike, but widens the spread:
# run it more than once. Needs atftp, curl, tftpd-hpa and root (in.tftpd -u root); strace
# and valgrind for the last figures. Talks to 127.0.0.1 only.
set -euo pipefail

runs=15
core=0
clients="atftp curl"
instructions=0
serve_options=()
cli=build/default/mivo/cli/mivo-cli
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --core) core=$2; shift 2 ;;
    --clients) clients=$2; shift 2 ;;
    --instructions) instructions=1; shift ;;
    --qt-event-loop) serve_options=(--qt-event-loop); shift ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) cli=$1; shift ;;
  esac
done
[ -x "$cli" ] || { echo "no mivo-cli at $cli" >&2; exit 2; }
ours_name="mivo-cli tftp-serve${serve_options[*]:+ ${serve_options[*]}}"
for program in in.tftpd taskset $clients; do
  command -v "$program" >/dev/null || { echo "$program missing" >&2; exit 2; }
done

work=$(mktemp -d)
ours_pid=""
theirs_pid=""
cleanup() {
  [ -n "$ours_pid" ] && kill "$ours_pid" 2>/dev/null || true
  [ -n "$theirs_pid" ] && kill "$theirs_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

image="$work/bench.img"
head -c $((8 * 1024 * 1024)) /dev/urandom > "$image"
blocks=$(( $(stat -c %s "$image") / 512 + 1 ))
# A command array, not a function: a function run with & would put a subshell between
# the script and the process whose pid it needs.
pin=(taskset -c "$core")

free_udp_port() {
  local candidate
  for candidate in $(shuf -i 20000-60000 -n 50); do
    if [ -z "$(ss -Hlun "sport = :$candidate")" ]; then echo "$candidate"; return; fi
  done
  echo "no free UDP port found" >&2
  exit 1
}

# Starts our server (optionally under a wrapper such as valgrind); sets ours_pid, ours_port.
start_ours() {
  : > "$work/ours.out"
  "${pin[@]}" "$@" "$cli" tftp-serve "${serve_options[@]}" --port 0 --peer 127.0.0.1 \
    --file "$image" > "$work/ours.out" 2> "$work/ours.err" &
  ours_pid=$!
  local _
  for _ in $(seq 300); do grep -q listening "$work/ours.out" && break; sleep 0.1; done
  ours_port=$(awk '/listening on/ {print $3; exit}' "$work/ours.out")
  [ -n "$ours_port" ] || { echo "mivo-cli tftp-serve did not start" >&2; exit 1; }
}

# Starts tftpd-hpa in the foreground (one child per transfer); sets theirs_pid, theirs_port.
start_theirs() {
  theirs_port=$(free_udp_port)
  "${pin[@]}" "$@" in.tftpd -L -u root -s "$work" -a "127.0.0.1:$theirs_port" &
  theirs_pid=$!
  sleep 0.3
}

stop() {  # pid
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# One pinned transfer: client port remote-name; prints its wall time and the client's CPU
# time (user + system), in seconds.
fetch() {
  local timing TIMEFORMAT='%R %U %S'
  rm -f "$work/copy.img"
  case $1 in
    atftp) timing=$( { time "${pin[@]}" atftp -g -r "$3" -l "$work/copy.img" 127.0.0.1 "$2" \
                         > /dev/null 2>&1; } 2>&1 ) ;;
    curl) timing=$( { time "${pin[@]}" curl -sS -o "$work/copy.img" "tftp://127.0.0.1:$2/$3" \
                        > /dev/null 2>&1; } 2>&1 ) ;;
    tftp) timing=$( { time "${pin[@]}" tftp -m binary 127.0.0.1 "$2" -c get "$3" \
                        "$work/copy.img" > /dev/null 2>&1; } 2>&1 ) ;;
    *) echo "unknown client $1" >&2; exit 2 ;;
  esac
  cmp -s "$work/copy.img" "$image" || { echo "$1: transfer from port $2 differs" >&2; exit 1; }
  awk '{printf "%.3f %.3f\n", $1, $2 + $3}' <<<"$timing"
}
fetch_ours() { fetch "$1" "$ours_port" "$image"; }
fetch_theirs() { fetch "$1" "$theirs_port" bench.img; }

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Time a process has spent on a CPU, in nanoseconds.
cpu_ns() { local ns _; read -r ns _ < "/proc/$1/schedstat"; echo "$ns"; }

# in.tftpd serves each transfer from a child it does not wait for, so the child's CPU
# time never reaches the parent: sample the children every 2 ms (with builtins only) and
# add up each one's last value (the last 2 ms of a transfer may be missed).
sample_children() {  # parent-pid output-file
  local children child ns _ sleeper
  local -A last=()
  exec {sleeper}<> <(:)
  while kill -0 "$1" 2>/dev/null; do
    read -r children < "/proc/$1/task/$1/children" || true
    for child in $children; do
      read -r ns _ 2>/dev/null < "/proc/$child/schedstat" && last[$child]=$ns
    done
    read -r -t 0.002 -u "$sleeper" _ || true
  done
  ns=0
  for child in "${!last[@]}"; do ns=$(( ns + last[$child] )); done
  echo "$ns" > "$2"
}

# Wall times: per client, the servers alternate run by run (which goes first alternates
# too), so that load from elsewhere on the machine falls on both alike.
echo "8 MiB over loopback, $runs alternating runs per client, servers and clients on core $core"
for client in $clients; do
  start_ours
  start_theirs
  ours_cpu0=$(cpu_ns "$ours_pid")
  sample_children "$theirs_pid" "$work/children" &
  sampler_pid=$!
  ours_runs=()
  theirs_runs=()
  for run in $(seq "$runs"); do
    if [ $((run % 2)) -eq 1 ]; then
      ours_runs+=("$(fetch_ours "$client")")
      theirs_runs+=("$(fetch_theirs "$client")")
    else
      theirs_runs+=("$(fetch_theirs "$client")")
      ours_runs+=("$(fetch_ours "$client")")
    fi
  done
  ours_cpu=$(( $(cpu_ns "$ours_pid") - ours_cpu0 ))
  stop "$theirs_pid"
  theirs_pid=""
  wait "$sampler_pid" 2>/dev/null || true
  stop "$ours_pid"
  ours_pid=""
  theirs_cpu=$(cat "$work/children")
  ours_median=$(printf '%s\n' "${ours_runs[@]}" | awk '{print $1}' | median)
  theirs_median=$(printf '%s\n' "${theirs_runs[@]}" | awk '{print $1}' | median)
  ours_client=$(printf '%s\n' "${ours_runs[@]}" | awk '{sum += $2} END {print sum}')
  theirs_client=$(printf '%s\n' "${theirs_runs[@]}" | awk '{sum += $2} END {print sum}')
  pairs=$(paste -d' ' <(printf '%s\n' "${ours_runs[@]}") <(printf '%s\n' "${theirs_runs[@]}") |
    awk '{r = $1 / $3; if (NR == 1 || r < min) min = r; if (NR == 1 || r > max) max = r}
         END {printf "%.2f to %.2f", min, max}')
  awk -v ours="$ours_name" -v c="$client" -v o="$ours_median" -v t="$theirs_median" \
      -v oc="$ours_cpu" -v tc="$theirs_cpu" -v ocl="$ours_client" -v tcl="$theirs_client" \
      -v n="$runs" -v pairs="$pairs" 'BEGIN {
    os = oc / 1e9 / n; ts = tc / 1e9 / n; ocn = ocl / n; tcn = tcl / n
    printf "client %s:\n", c
    printf "  median wall time: %s %.4f s, tftpd-hpa %.4f s\n", ours, o, t
    printf "  ratio ours/theirs: %.3f (goal <= 0.90; single pairs %s)\n", o / t, pairs
    printf "  CPU per transfer, server + client: %s %.4f + %.4f s, tftpd-hpa %.4f + %.4f s\n", ours, os, ocn, ts, tcn
    printf "  ratio of the CPU sums: %.3f\n", (os + ocn) / (ts + tcn)
  }'
done

# System calls per block of each server, counted over one more transfer under strace: a
# regression in the per-block path shows here before it shows in time.
if command -v strace >/dev/null; then
  syscalls_per_block() {  # pid fetch-function
    strace -c -f -p "$1" -o "$work/strace" 2>/dev/null &
    local strace_pid=$!
    sleep 0.5
    "$2" atftp > /dev/null
    kill -TERM "$strace_pid" 2>/dev/null || true
    wait "$strace_pid" 2>/dev/null || true
    awk -v b="$blocks" '$NF == "total" {printf "%.2f", $4 / b}' "$work/strace"
  }
  start_ours
  start_theirs
  ours_calls=$(syscalls_per_block "$ours_pid" fetch_ours)
  theirs_calls=$(syscalls_per_block "$theirs_pid" fetch_theirs)
  stop "$ours_pid"
  stop "$theirs_pid"
  ours_pid=""
  theirs_pid=""
  echo "system calls per block (client atftp): $ours_name $ours_calls, tftpd-hpa $theirs_calls"
fi

# User-space instructions per transfer under callgrind, client atftp (with a long timeout:
# a server under callgrind is slow to start a transfer). Our server's counts are dumped
# before and after one transfer; tftpd-hpa's transfer is the whole life of its child
# (fork, the set-up of the transfer, the transfer). tftpd-hpa runs without -s here, since
# its child could not write the counts inside the folder it changes its root to.
if [ "$instructions" = 1 ]; then
  command -v valgrind >/dev/null || { echo "valgrind missing" >&2; exit 2; }
  total_ir() { awk '/^summary:|^totals:/ {print $2; exit}' "$1"; }
  wait_file() { local _; for _ in $(seq 100); do [ -s "$1" ] && return; sleep 0.1; done; }
  cg=(valgrind --tool=callgrind --callgrind-out-file="$work/cg.%p")
  slow_fetch() {  # port remote-name
    "${pin[@]}" atftp --tftp-timeout 60 -g -r "$2" -l "$work/copy.img" 127.0.0.1 "$1"
    cmp -s "$work/copy.img" "$image" || { echo "transfer from port $1 differs" >&2; exit 1; }
  }
  start_ours "${cg[@]}"
  ours_cg=$work/cg.$ours_pid
  callgrind_control -d "$ours_pid" > /dev/null 2>&1
  wait_file "$ours_cg.1"
  slow_fetch "$ours_port" "$image"
  callgrind_control -d "$ours_pid" > /dev/null 2>&1
  wait_file "$ours_cg.2"
  ours_ir=$(total_ir "$ours_cg.2")
  stop "$ours_pid"
  ours_pid=""
  theirs_port=$(free_udp_port)
  "${pin[@]}" "${cg[@]}" --trace-children=yes in.tftpd -L -u root -a "127.0.0.1:$theirs_port" \
    2> /dev/null &
  theirs_pid=$!
  sleep 2
  slow_fetch "$theirs_port" "$image"
  stop "$theirs_pid"
  theirs_pid=""
  theirs_ir=$(for f in "$work"/cg.*; do
    case $f in "$ours_cg"*) ;; *) total_ir "$f" ;; esac
  done | sort -g | tail -1)
  awk -v ours="$ours_name" -v o="$ours_ir" -v t="$theirs_ir" -v b="$blocks" 'BEGIN {
    printf "instructions per transfer (callgrind, user space, client atftp):\n"
    printf "  %s %d (%d per block), tftpd-hpa %d (%d per block)\n", ours, o, o / b, t, t / b
  }'
fi
