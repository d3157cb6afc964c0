#!/usr/bin/env bash
# bench_lists on a throw-away PostgreSQL cluster of this machine (the tests'
# own, on a free port of 127.0.0.1), stopped and removed at the end whatever
# happens:
#   bench/lists/on_server.sh BUILD [folder [records [reps]]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
state=$(mktemp -d /tmp/dvk-benchpg.XXXXXX)
trap '"$here/../../tests/support/pg_cluster.sh" stop "$state"; rm -rf "$state"' EXIT
"$here/../../tests/support/pg_cluster.sh" start "$state"
server="postgresql://dvk@127.0.0.1:$(cat "$state/port")"
psql "$server/postgres" -qc 'CREATE DATABASE dvk_bench' >/dev/null
"$build/bench/lists/bench_lists" --servidor "$server/dvk_bench" "$@"
