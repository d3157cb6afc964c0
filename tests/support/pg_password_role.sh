#!/usr/bin/env bash
# On the tests' cluster (pg_cluster.sh), a role that logs in with its password
# only, where every other login is trusted:
#   pg_password_role.sh STATE   role dvk_clave, password "clave de prueba"
set -euo pipefail
state=$1
cluster=$(cat "$state/cluster")
port=$(cat "$state/port")
hba=$cluster/data/pg_hba.conf
if ! grep -q '^host all dvk_clave ' "$hba"; then
  # Rewritten in place, so the file stays the server's own; the first line that matches wins.
  rules=$(cat "$hba")
  printf 'host all dvk_clave 127.0.0.1/32 scram-sha-256\n%s\n' "$rules" >"$hba"
fi
psql -X -q -v ON_ERROR_STOP=1 "postgresql://dvk@127.0.0.1:$port/postgres" <<'SQL'
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'dvk_clave') THEN
    CREATE ROLE dvk_clave LOGIN PASSWORD 'clave de prueba';
  END IF;
END $$;
SELECT pg_reload_conf();
SQL
