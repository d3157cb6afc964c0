#!/usr/bin/env bash
# The agency file in a real window: a period and receipts of both
# competences stored, "Exportar > Generar Archivo" by keyboard, the period and
# the year typed (the dates come from the period table), "Exportar"; the file
# in ATER is read back, its amounts with the point chosen in the dialog.
#   agency_e2e.sh PROGRAM INSTALLER PERIOD_SEED RECEIPT_SEED
APP=$1
INSTALL=$2
PERIODS=$3
RECEIPTS=$4
source "$(dirname "${BASH_SOURCE[0]}")/x11_session.sh"
start_display

install_folder
# The registry's CUIT, as the clerk types it into "Datos del Registro Principal": the agency needs it.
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
LINES
"$RECEIPTS" "$WORK/wf" motos 2026 <<'LINES' || fail "no se pudieron cargar los recibos de motos"
16/06/2026;16/06/2026;3;123ABC;27234567891;;VENDEDOR;4000;1.25;50;0;50
LINES
cd "$WORK/wf"
start_program
focus_main
step 1

keys alt+e Return              # "&Exportar", its first item "Generar Archivo"
step 1
shot agency-empty
tab_in 24                      # "Período:"
tab_in 2026                    # "Año:": the period's dates are looked up
step 0.5
shot agency-filled
keys Tab Tab Tab Tab           # " Punto (1.00)", the three dates, to "Exportar"
keys space
await_window "Exportar"
shot agency-told
keys Return
step 1

FILE="$WORK/wf/ATER/1234-2026-24.csv"
[[ -s $FILE ]] || fail "no se escribió $FILE: $(ls "$WORK/wf/ATER")"
mapfile -t lines < <(iconv -f WINDOWS-1252 -t UTF-8 "$FILE" | tr -d '\r')
[[ ${#lines[@]} == 3 ]] || fail "líneas del archivo: ${lines[*]}"
[[ ${lines[0]} =~ ^30712345671\;[0-9]+\;2026\;24\;2\;154000\.5\;2300\.01\;\;$ ]] || fail "encabezado: ${lines[0]}"
[[ ${lines[1]} == "12;AB123CD;20123456786;12/06/2026;150000.5;1.5;2250.01;COMPRADOR;" ]] || fail "línea de autos: ${lines[1]}"
[[ ${lines[2]} == "3;123ABC;27234567891;16/06/2026;4000;1.25;50;VENDEDOR;" ]] || fail "línea de motos: ${lines[2]}"

focus_main
quit_program
echo "e2e agency file: passed"
