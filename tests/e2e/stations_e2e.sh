#!/usr/bin/env bash
# Two stations of one installation on the tests' PostgreSQL server, each a
# working folder of its own, both programs running at once: station B's car
# list, open while station A enters a receipt, shows it after its poll, and
# opened again shows it too. The second station is installed with the owner's
# password on the tables the first one laid out.
#   stations_e2e.sh PROGRAM INSTALLER PGSTATE
APP=$(realpath "$1")
INSTALL=$2
STATE=$3
source "$(dirname "${BASH_SOURCE[0]}")/x11_session.sh"
start_display

port=$(cat "$STATE/port") || fail "no está el servidor de prueba (ctest lo inicia)"
db=dvk_e2e_$$_$RANDOM
sql() { psql -X -q -t -A "postgresql://dvk@127.0.0.1:$port/$1" -c "$2"; }
sql postgres "CREATE DATABASE $db" || fail "no se pudo crear la base de datos"
echo clave123 >"$WORK/propietario"
station() {
  "$INSTALL" "$WORK/$1" --codigo-autos 1234 --codigo-motos 33000 --anio 2026 --password-file "$WORK/propietario" \
      --servidor "postgresql://127.0.0.1:$port/$db" --servidor-usuario dvk >/dev/null || fail "no se instaló el equipo $1"
}
station a
station b

others() { xdotool search --onlyvisible --name "^Dorvika Sellado" 2>/dev/null | grep -vxF "${1:-none}" | head -1 || true; }
start_at() { # folder; sets MAIN to its frame
  local before=${MAIN:-none}
  (cd "$WORK/$1" && QT_QPA_PLATFORM=xcb exec "$APP" >"$WORK/app-$1.log" 2>&1) &
  eval "PID_$1=$!"
  MAIN=
  for _ in $(seq 150); do MAIN=$(others "$before"); [[ -n $MAIN ]] && break; sleep 0.2; done
  [[ -n $MAIN ]] || fail "no apareció el programa del equipo $1"
}
open_list() {
  focus_main
  keys alt+a Down Down Down Down Return   # "Archivos > Sellados"
  step 1
}

start_at b
B=$MAIN
open_list
shot stations-b-empty

start_at a
A=$MAIN
focus_main
step 1
# A category through "Rubros", then a receipt through the car list's "&Agregar".
keys alt+a Return
step 1
keys alt+a
await_window "Actualizando"
for v in 10 Transferencia 1.5 VENDEDOR COMPRADOR TITULAR 500; do tab_in "$v"; done
keys Return
await_gone "Actualizando"
focus_main
keys Escape                    # the category list closes
open_list
keys alt+a
await_window "Actualizando"
step 0.5
keys Tab
tab_in "10/03/2026"
tab_in "01/03/2026"
keys Tab
tab_in "10"
tab_in "AB123CD"
tab_in "100000"
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab
tab_in "20123456786"
tab_in "PEREZ JUAN"
keys Tab
tab_in "20000000060"
tab_in "GOMEZ ANA"
keys Tab
shot stations-a-form
keys Return
await_gone "Actualizando"
[[ $(sql "$db" "SELECT string_agg(\"DOMINIO\", ',') FROM autos_sellados_rec2026") == AB123CD ]] || { shot stations-a; fail "el recibo del equipo a no está en el servidor"; }
shot stations-a-list

# Station B's list, open all along, shows it after its poll: its highlighted
# receipt opens in B's form. Opened again, the list shows it too.
MAIN=$B
xdotool windowactivate --sync "$B" >/dev/null 2>&1 || xdotool windowraise "$B"
focus_main
step 3
shot stations-b-polled
b_form() {
  keys Return
  await_window "Actualizando"
  shot "stations-b-$1-form"
  keys Escape
  await_gone "Actualizando"
  focus_main
}
b_form polled
keys Escape
step 0.5
open_list
shot stations-b-reopened
b_form reopened

for s in a b; do
  [[ $s == a ]] && MAIN=$A || MAIN=$B
  focus_main
  keys Escape alt+s
done
for s in a b; do
  pid=PID_$s
  for _ in $(seq 100); do kill -0 "${!pid}" 2>/dev/null || break; sleep 0.1; done
  kill -0 "${!pid}" 2>/dev/null && { shot stuck; fail "el programa del equipo $s no terminó con &Salir"; }
  wait "${!pid}" || fail "el programa del equipo $s terminó con error"
done
echo "stations: 3 passed, 0 failed"
