#!/usr/bin/env bash
# The history of 500 phones x 20 revisions in both stores against the same revisions in
# git, as a configuration-backup repository keeps such files, in one run:
#   - size: the SQLite file, the PostgreSQL store's tables (pg_total_relation_size, on a
#     throwaway server that scripts/pg-test-server.sh starts as the tests do), and the
#     git repository's objects after `git fast-import` and a plain `git gc`; the ratio of
#     each store to git (goal: at most 1);
#   - whole processes: `mivo-cli history MAC`, `diff MAC@1 MAC@20` and `show MAC@20` on
#     each store beside `git log --oneline -- FILE`, `git diff R1 R20 -- FILE` and
#     `git show R20:FILE` on that repository, run in turn; medians of the wall time and of
#     the processor time (user + system) and their ratios to git's (goal: at most 1 on
#     this user's SQLite history);
#   - in the process (mivo_history_bench): history, diff and show as the commands do them,
#     and a bench's claim and release of a phone (goals on PostgreSQL: under 50 ms, under
#     10 ms);
#   - with --fleet: the bench's time per phone beyond the phone's pauses
#     (scripts/bench-fleet.sh) with each store (goal: PostgreSQL within 50 ms of SQLite).
#
#   scripts/bench-history.sh [--fleet] [BUILD_DIR] [RUNS]
#
# BUILD_DIR holds mivo-cli, mivo_history_bench (and phonesim for --fleet); default
# build/default. RUNS: runs of each whole process (default 30). Takes a few minutes (the
# two stores are built revision by revision through the store's own interface). Nothing
# leaves the machine: the server listens on a Unix socket in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."

fleet=0
if [ "${1:-}" = --fleet ]; then
  fleet=1
  shift
fi
build=${1:-build/default}
runs=${2:-30}
bench=$build/mivo/history/bench/mivo_history_bench
cli=$build/mivo/cli/mivo-cli
for program in "$bench" "$cli"; do
  [ -x "$program" ] || { echo "bench-history: build $program first" >&2; exit 1; }
done
command -v git >/dev/null || { echo "bench-history: git is needed for the comparison" >&2; exit 1; }

work=$(mktemp -d)
server=$work/pg.state
cleanup() {
  scripts/pg-test-server.sh stop "$server" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 0700 "$work/sqlite" "$work/pg"

echo "== a throwaway PostgreSQL server" >&2
scripts/pg-test-server.sh start "$server" >&2
# shellcheck disable=SC1090
. "$server"
superuser="host=$PGTEST_SOCKET port=$PGTEST_PORT user=postgres"
psql "$superuser dbname=postgres" -qc "CREATE DATABASE mivo_bench" -c "CREATE DATABASE mivo_fleet"
pg_store="$superuser dbname=mivo_bench"

mac=02:00:00:00:00:FA  # phone 250, the one mivo_history_bench times
file=${mac//:/-}

echo "== the SQLite history, and the same revisions for git" >&2
MIVO_STATE_DIR=$work/sqlite "$bench" --git-stream "$work/revisions.fi" --build-only >&2
echo "== the PostgreSQL store" >&2
MIVO_STATE_DIR=$work/pg "$bench" --store "$pg_store" --build-only >&2
echo "== git fast-import, git gc" >&2
git init -q --bare --initial-branch=main "$work/repo.git"
git -C "$work/repo.git" fast-import --quiet <"$work/revisions.fi"
git -C "$work/repo.git" gc --quiet
rm "$work/revisions.fi"

sqlite_bytes=$(stat -c %s "$work/sqlite/history.sqlite")
[ ! -e "$work/sqlite/history.sqlite-wal" ] ||
  sqlite_bytes=$((sqlite_bytes + $(stat -c %s "$work/sqlite/history.sqlite-wal")))
pg_bytes=$(psql "$pg_store" -Atc "SELECT sum(pg_total_relation_size(c.oid)) FROM pg_class AS c
  JOIN pg_namespace AS n ON n.oid = c.relnamespace WHERE n.nspname = 'public' AND c.relkind = 'r'")
git_bytes=$(find "$work/repo.git/objects" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')

# The revisions 1 and 20 of the phone's file in git.
mapfile -t commits < <(git -C "$work/repo.git" log --reverse --format=%H -- "$file")
[ "${#commits[@]}" -eq 20 ] || { echo "bench-history: git holds ${#commits[@]} revisions of $file" >&2; exit 1; }

echo "== whole processes, $runs runs each" >&2
processes=$(MIVO_STATE_DIR=$work/sqlite PG_STORE=$pg_store PG_KEY=$work/pg \
  python3 - "$runs" "$cli" "$work/repo.git" "$mac" "$file" "${commits[0]}" "${commits[19]}" <<'PY'
import os, statistics, sys, time

runs, cli, repo, mac, file, first, last = sys.argv[1:]
runs = int(runs)
sqlite = dict(os.environ)
sqlite.pop("MIVO_STORE", None)
pg = dict(os.environ, MIVO_STORE=os.environ["PG_STORE"], MIVO_STATE_DIR=os.environ["PG_KEY"])
questions = [
    ("history MAC", ["history", mac], ["log", "--oneline", "--", file]),
    ("diff MAC@1 MAC@20", ["diff", mac + "@1", mac + "@20"], ["diff", first, last, "--", file]),
    ("show MAC@20", ["show", mac + "@20"], ["show", last + ":" + file]),
]

def run(argv, env):
    """Wall and processor seconds of one run, its output thrown away."""
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, env, file_actions=[
        (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("bench-history: %s failed" % " ".join(argv))
    return wall, usage.ru_utime + usage.ru_stime

for name, mivo, git in questions:
    timed = {"sqlite": [], "pg": [], "git": []}
    for _ in range(runs):  # in turn, so that the machine's load falls on all alike
        timed["sqlite"].append(run([cli] + mivo, sqlite))
        timed["pg"].append(run([cli] + mivo, pg))
        timed["git"].append(run(["git", "-C", repo] + git, sqlite))
    median = {k: (statistics.median(w for w, _ in v) * 1e3, statistics.median(c for _, c in v) * 1e3)
              for k, v in timed.items()}
    g = median["git"]
    for store in ("sqlite", "pg"):
        m = median[store]
        print("%s|%s|%.2f|%.2f|%.2f|%.2f|%.2f|%.2f" % (name, store, m[0], m[1], g[0], g[1],
                                                        m[0] / g[0], m[1] / g[1]))
PY
)

echo "== in the process (mivo_history_bench)" >&2
filter='BM_(HistoryOfOnePhone|DiffFirstAndLastRevision|ShowLastRevision|ClaimAndRelease)$'
inprocess() {
  "$@" --benchmark_filter="$filter" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json, sys
for b in json.load(sys.stdin)["benchmarks"]:
    print("%s|%.2f|%.2f" % (b["name"], b["real_time"], b["cpu_time"]))'
}
sqlite_inprocess=$(MIVO_STATE_DIR=$work/sqlite inprocess "$bench")
pg_inprocess=$(MIVO_STATE_DIR=$work/pg inprocess "$bench" --store "$pg_store")

fleet_sqlite=""
fleet_pg=""
if [ "$fleet" = 1 ]; then
  echo "== the bench with each store (scripts/bench-fleet.sh)" >&2
  beyond() { sed -n 's/.* \([0-9]*\) ms beyond them.*/\1/p'; }
  fleet_sqlite=$(env -u MIVO_STORE scripts/bench-fleet.sh "$build" 5 | tee /dev/stderr | beyond)
  fleet_pg=$(MIVO_STORE="$superuser dbname=mivo_fleet" scripts/bench-fleet.sh "$build" 5 |
    tee /dev/stderr | beyond)
fi

echo
echo "500 phones x 20 revisions of 25.8 KB; git: fast-import, plain gc (objects)"
awk -v s="$sqlite_bytes" -v p="$pg_bytes" -v g="$git_bytes" 'BEGIN {
  printf "%-26s %9s %9s\n", "size", "MB", "of git"
  printf "%-26s %9.2f %9.2f\n", "SQLite history.sqlite", s / 1e6, s / g
  printf "%-26s %9.2f %9.2f\n", "PostgreSQL tables", p / 1e6, p / g
  printf "%-26s %9.2f %9.2f\n", "git objects", g / 1e6, 1 }'
echo
printf '%-20s %-10s %9s %9s %9s %9s %7s %7s\n' "whole process" store "wall ms" "cpu ms" \
  "git wall" "git cpu" "wall/g" "cpu/g"
while IFS='|' read -r name store wall cpu gwall gcpu rwall rcpu; do
  printf '%-20s %-10s %9s %9s %9s %9s %7s %7s\n' "$name" "$store" "$wall" "$cpu" "$gwall" \
    "$gcpu" "$rwall" "$rcpu"
done <<<"$processes"
echo
printf '%-32s %-10s %9s %9s\n' "in the process" store "wall ms" "cpu ms"
for store in sqlite pg; do
  lines=$sqlite_inprocess
  [ "$store" = pg ] && lines=$pg_inprocess
  while IFS='|' read -r name wall cpu; do
    printf '%-32s %-10s %9s %9s\n' "$name" "$store" "$wall" "$cpu"
  done <<<"$lines"
done
if [ "$fleet" = 1 ]; then
  echo
  echo "bench, ms per phone beyond the phone's pauses: SQLite $fleet_sqlite, PostgreSQL $fleet_pg" \
    "(difference $((fleet_pg - fleet_sqlite)) ms; goal: within 50 ms)"
fi
