#!/usr/bin/env bash
# The agency file of one period exported on the table files, the folder then
# moved to the tests' PostgreSQL server with dvk_migrate and the same period
# exported again there, from the server's tables alone ("Si" to exporting it
# again): both files are the same, byte for byte.
#   server_export_e2e.sh PROGRAM INSTALLER MIGRATE PERIOD_SEED RECEIPT_SEED PGSTATE
APP=$1
INSTALL=$2
MIGRATE=$3
PERIODS=$4
RECEIPTS=$5
STATE=$6
source "$(dirname "${BASH_SOURCE[0]}")/x11_session.sh"
start_display

port=$(cat "$STATE/port") || fail "no está el servidor de prueba (ctest lo inicia)"
db=dvk_e2e_$$_$RANDOM
sql() { psql -X -q -t -A "postgresql://dvk@127.0.0.1:$port/$1" -c "$2"; }
sql postgres "CREATE DATABASE $db" || fail "no se pudo crear la base de datos"

install_folder
/usr/bin/python3 - "$WORK/wf/General/DORVIKA.TPS" <<'PY' || fail "no se pudo poner el CUIT del registro"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
assert db.execute("UPDATE records SET CUIT = '30712345671' WHERE DORVIKA = '*'").rowcount == 1
db.commit()
PY
"$PERIODS" "$WORK/wf" >/dev/null <<'LINES' || fail "no se pudo cargar el período"
2026;24;15/06/2026;19/06/2026;22/06/2026;0;0;0;0;0;0
LINES
"$RECEIPTS" "$WORK/wf" autos 2026 <<'LINES' || fail "no se pudieron cargar los recibos de autos"
15/06/2026;12/06/2026;12;AB123CD;20123456786;;COMPRADOR;150000.50;1.5;2250.01;0;2250.01
22/06/2026;22/06/2026;12;AC001AA;20123456786;;COMPRADOR;500;1.5;7.50;0;7.50
17/06/2026;17/06/2026;7;AD999ZZ;27234567891;20000000060;VENDEDOR;1234.56;2;24.69;10;34.69
LINES
"$RECEIPTS" "$WORK/wf" motos 2026 <<'LINES' || fail "no se pudieron cargar los recibos de motos"
16/06/2026;16/06/2026;3;123ABC;27234567891;;VENDEDOR;4000;1.25;50;0;50
LINES
cd "$WORK/wf"
FILE="$WORK/wf/ATER/1234-2026-24.csv"

export_period() { # again: the file is there, and exporting again is asked
  start_program
  focus_main
  step 1
  keys alt+e Return            # "&Exportar", its first item "Generar Archivo"
  step 1
  tab_in 24
  tab_in 2026
  step 0.5
  keys Tab Tab Tab Tab
  shot "server-export-$1"
  keys space
  await_window "Exportar"
  if [[ $1 == again ]]; then
    shot server-export-asked
    keys s                     # "&Si"
    step 1
    await_window "Exportar"
  fi
  shot "server-export-$1-told"
  keys Return
  step 1
  [[ -s $FILE ]] || fail "no se escribió $FILE"
  focus_main
  quit_program
}

export_period files
cp "$FILE" "$WORK/on-files.csv"
"$MIGRATE" "$WORK/wf" --servidor "postgresql://127.0.0.1:$port/$db" --servidor-usuario dvk >/dev/null || fail "no se pasó al servidor"
# Without its table files: whatever the second export reads comes from the server.
mkdir "$WORK/files"
mv General AUTOS MOTOS "$WORK/files/"
mkdir -p General AUTOS/SELLADOS MOTOS/SELLADOS
chmod -R go-rwx General AUTOS MOTOS
rm -f "$FILE"
cp "$WORK/on-files.csv" "$FILE"
touch -d '2026-06-23 10:00' "$FILE"
export_period again
[[ $(stat -c %Y "$FILE") -gt $(date -d '2026-06-23 10:00' +%s) ]] || fail "el archivo no se generó de nuevo"
[[ -z $(find General AUTOS MOTOS -type f) ]] || fail "el programa creó archivos de tablas: $(find General AUTOS MOTOS -type f)"
[[ $(sql "$db" "SELECT count(*) FROM autos_sellados_rec2026") == 3 ]] || fail "no están los recibos en el servidor"
cmp "$WORK/on-files.csv" "$FILE" || { diff <(iconv -f WINDOWS-1252 -t UTF-8 "$WORK/on-files.csv") <(iconv -f WINDOWS-1252 -t UTF-8 "$FILE"); fail "el archivo del servidor difiere del de los archivos"; }
[[ $(wc -l <"$FILE") == 5 ]] || fail "líneas del archivo: $(wc -l <"$FILE")"
echo "server_export: 2 passed, 0 failed"
