#!/usr/bin/env bash
# The real program on a working folder whose tables were moved to the tests'
# PostgreSQL server: it starts on the server's tables, and a server it
# cannot use (nobody listening, a wrong password) stops the start with the
# standard message before the frame opens.
#   server_start_e2e.sh PROGRAM INSTALLER MIGRATE SEED PGSTATE
set -euo pipefail
APP=$1
INSTALL=$2
MIGRATE=$3
SEED=$4
STATE=$5
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_window.sh"
start_display
export QT_QPA_PLATFORM=xcb
step() { sleep "${1:-0.4}"; }

port=$(cat "$STATE/port") || fail "no está el servidor de prueba (ctest lo inicia)"
db=dvk_e2e_$$_$RANDOM
sql() { psql -X -q -t -A "postgresql://dvk@127.0.0.1:$port/$1" -c "$2"; }
sql postgres "CREATE DATABASE $db" || fail "no se pudo crear la base de datos"

"$INSTALL" "$WORK/wf" --codigo-autos 1234 --codigo-motos 33000 --anio 2026 >/dev/null
receipt() { echo "10/03/2026;01/03/2026;10;$1;20123456786;20000000060;COMPLETO;1000.00;1.5;15.00;0.00;15.00"; }
{ receipt AA000BB; receipt AA001BB; } | "$SEED" "$WORK/wf" autos 2026 || fail "no se cargaron los recibos"
"$MIGRATE" "$WORK/wf" --servidor "postgresql://127.0.0.1:$port/$db" --servidor-usuario dvk >/dev/null || fail "no se pasó al servidor"
[[ $(sql "$db" "SELECT count(*) FROM autos_sellados_rec2026") == 2 ]] || fail "no están los 2 recibos en el servidor"
cd "$WORK/wf"
# Without its table files: whatever the program reads comes from the server.
mkdir "$WORK/files"
mv General AUTOS MOTOS "$WORK/files/"
mkdir -p General AUTOS/SELLADOS MOTOS/SELLADOS
chmod -R go-rwx General AUTOS MOTOS

"$APP" >"$WORK/app.log" 2>&1 &
APP_PID=$!
MAIN=$(timeout 30 xdotool search --sync --onlyvisible --name "^Dorvika Sellado" | head -1)
[[ -n $MAIN ]] || fail "no apareció el programa sobre el servidor"
step 1
[[ $(sql "$db" "SELECT count(*) FROM pg_stat_activity WHERE datname = '$db' AND application_name = 'Dorvika Sellado'") -ge 1 ]] \
  || fail "el programa abierto no tiene tablas en el servidor"
[[ -z $(find General AUTOS MOTOS -type f) ]] || fail "el programa creó archivos de tablas: $(find General AUTOS MOTOS -type f)"
kill "$APP_PID"
wait "$APP_PID" || true
APP_PID=

# A start that may not go on: the box, then the end, never the frame.
refused() {
  "$APP" >"$WORK/app.log" 2>&1 &
  APP_PID=$!
  BOX=$(timeout 30 xdotool search --sync --onlyvisible --name "Error de Acceso" | head -1)
  [[ -n $BOX ]] || fail "$1: no se avisó"
  xdotool search --onlyvisible --name "^Dorvika Sellado" >/dev/null 2>&1 && fail "$1: el programa abrió a medias"
  xdotool windowfocus --sync "$BOX"; step 0.3
  xdotool key Return
  for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$APP_PID" 2>/dev/null && fail "$1: el programa siguió después del aviso"
  wait "$APP_PID" || fail "$1: el programa terminó con error"
  APP_PID=
}
cp Servidor.ini "$WORK/Servidor.ini"
sed -i 's#^direccion=.*#direccion=postgresql://127.0.0.1:1/base#' Servidor.ini
refused "sin servidor"
sql postgres "CREATE DATABASE ${db}_clave OWNER dvk_clave" || fail "no se pudo crear la base de datos con clave"
printf 'direccion=postgresql://127.0.0.1:%s/%s_clave\nusuario=dvk_clave\nclave=equivocada\n' "$port" "$db" >Servidor.ini
refused "contraseña equivocada"
echo "server_start: 3 passed, 0 failed"
