#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests, on a free port of 127.0.0.1:
#   pg_cluster.sh start STATE   makes and starts it; STATE/port and STATE/cluster tell where
#   pg_cluster.sh stop STATE    stops it and removes it, whatever state it is in
#   pg_cluster.sh halt STATE    stops the server at once, as a power cut does; the cluster stays
#   pg_cluster.sh resume STATE  starts a halted server again on its port
# DVK_PG_FSYNC=on keeps the server's fsync (off for the tests, where a cut
# of the machine does not matter; on for a benchmark's figures).
# The server refuses to run as root: under root it runs as nobody.
set -euo pipefail
mode=$1
state=$2
bin=/usr/lib/postgresql/15/bin
as=()
if [[ $(id -u) -eq 0 ]]; then
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

stop() {
  [[ -f "$state/cluster" ]] || return 0
  local cluster
  cluster=$(cat "$state/cluster")
  if [[ -d "$cluster/data" ]]; then
    "${as[@]}" "$bin/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$cluster"
  rm -f "$state/cluster" "$state/port"
}

# Starts the cluster's server on a port; false when it did not come up.
serve() {
  "${as[@]}" "$bin/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $2 -c unix_socket_directories= -c fsync=${DVK_PG_FSYNC:-off} -c max_connections=400" \
      start >/dev/null
}

case $mode in
  stop)
    stop
    exit 0 ;;
  halt)
    "${as[@]}" "$bin/pg_ctl" -D "$(cat "$state/cluster")/data" -m immediate -w stop >/dev/null
    exit 0 ;;
  resume)
    serve "$(cat "$state/cluster")" "$(cat "$state/port")"
    exit 0 ;;
esac

[[ -x "$bin/initdb" ]] || { echo "no está instalado PostgreSQL 15 ($bin/initdb)" >&2; exit 1; }
mkdir -p "$state"
stop
cluster=$(mktemp -d /tmp/dvk-pgtest.XXXXXX)
echo "$cluster" >"$state/cluster"
if [[ ${#as[@]} -gt 0 ]]; then
  chown 65534:65534 "$cluster"
fi
if ! "${as[@]}" "$bin/initdb" -D "$cluster/data" -A trust -U dvk -E UTF8 --locale=C >"$cluster/initdb.log" 2>&1; then
  cat "$cluster/initdb.log" >&2
  exit 1
fi
for attempt in 1 2 3 4 5; do
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  if serve "$cluster" "$port"; then
    echo "$port" >"$state/port"
    echo "PostgreSQL de prueba en 127.0.0.1:$port ($cluster)"
    exit 0
  fi
done
cat "$cluster/server.log" >&2
exit 1
