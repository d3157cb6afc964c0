#!/usr/bin/env bash
# bench_stations against a throw-away PostgreSQL server of its own on this
# machine (fsync on, as an office's server runs), stopped and removed at the
# end whatever happens.
#   bench/stations/run.sh [BUILD [seconds [stations [receipts]]]]    BUILD defaults to ./build
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cluster=$here/../../tests/support/pg_cluster.sh
build=${1:-$here/../../build}
state=$(mktemp -d /tmp/dvk-bench-stations.XXXXXX)
trap '"$cluster" stop "$state"; rm -rf "$state"' EXIT
DVK_PG_FSYNC=on "$cluster" start "$state"
"$build/bench/stations/bench_stations" "postgresql://dvk@127.0.0.1:$(cat "$state/port")/postgres" "${@:2}"
