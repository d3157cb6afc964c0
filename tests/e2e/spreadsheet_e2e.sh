#!/usr/bin/env bash
# The spreadsheet export in a real window, driven with the keyboard: car
# receipts already stored, "Exportar a Excel" from the menu, the range and the
# competence typed; the workbook must appear in Planillas and read back right
# with openpyxl. A test opener (DVK_ABRIR_CON) stands for the desktop's
# spreadsheet program: the first time it takes the workbook, the second time
# it refuses it, and the program must say where the workbook is.
#   spreadsheet_e2e.sh PROGRAM INSTALLER SEED
APP=$1
INSTALL=$2
SEED=$3
source "$(dirname "${BASH_SOURCE[0]}")/x11_session.sh"
start_display

install_folder
[[ -d $WORK/wf/Planillas ]] || fail "el instalador no creó Planillas"
# Collected 10, 11, 12 and 16 February; the third charges nothing, the fourth is out of range.
"$SEED" "$WORK/wf" autos 2026 <<'RECEIPTS' || fail "no se pudieron cargar los recibos"
10/02/2026;05/02/2026;10;AB123CD;20123456786;;COMPRADOR;100000;1.5;1500;30;1530
11/02/2026;11/02/2026;10;AC456EF;20123456786;20000000060;VENDEDOR;2000.50;1;20.01;0;20.01
12/02/2026;12/02/2026;10;AD789GH;20123456786;;COMPRADOR;0;0;0;0;0
16/02/2026;16/02/2026;10;AE000AA;20123456786;;COMPRADOR;500;1;5;0;5
RECEIPTS

cat >"$WORK/opener" <<EOF2
#!/bin/sh
[ -e "$WORK/refuse" ] && exit 3
printf '%s' "\$1" > "$WORK/opened"
EOF2
chmod +x "$WORK/opener"
export DVK_ABRIR_CON=$WORK/opener

cd "$WORK/wf"
start_program
focus_main
step 1

open_dialog() {
  focus_main
  keys alt+e Down Return      # "&Exportar", its second item "Exportar a Excel"
  step 1                      # a window inside the frame: nothing to wait on
}

# The focus starts on "Fecha Desde:"; Space checks " Autos", Tab goes on to the button.
open_dialog
shot excel-empty
tab_in "09/02/2026"
tab_in "13/02/2026"
keys space Tab
shot excel-filled
keys space
for _ in $(seq 100); do [[ -s $WORK/opened ]] && break; sleep 0.1; done
BOOK="$WORK/wf/Planillas/Sellados_Autos_2026-02-09_2026-02-13.xlsx"
[[ $(cat "$WORK/opened" 2>/dev/null) == "$BOOK" ]] || fail "no se abrió la planilla: '$(cat "$WORK/opened" 2>/dev/null)'"

/usr/bin/python3 - "$BOOK" <<'PY' || fail "la planilla no tiene lo esperado"
import datetime, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = [[c.value for c in r] for r in ws.iter_rows()]
d = datetime.datetime
expected = [
    ["Rubro", "Dominio", "CUIT", "Fecha Acto", "Base Imponible", "Alicuota", "Sellado", "En condicion", "CUIT"],
    [10, "AB123CD", "20123456786", d(2026, 2, 5), 100000, 1.5, 1500, "COMPRADOR", None],
    [0, "AB123CD", "20123456786", d(2026, 2, 5), None, None, 30, "COMPRADOR", None],
    [10, "AC456EF", "20123456786", d(2026, 2, 11), 2000.5, 1, 20.01, "VENDEDOR", "20000000060"],
]
assert rows == expected, rows
assert ws["D2"].number_format == "dd-mm-yyyy", ws["D2"].number_format
PY

# Again, the same range and competence kept in the globals: the earlier
# workbook is replaced only after "&Reemplaza", and the refusing opener
# brings the message with the full path.
rm -f "$WORK/opened"
touch "$WORK/refuse"
open_dialog
keys Tab Tab Tab              # "Fecha Hasta:", " Autos" (checked), "Exportar a Excel"
keys space
await_window "Exportar a Excel"
shot excel-replace
keys alt+r
await_window "Exportar a Excel"
shot excel-not-opened
keys Return
await_gone "Exportar a Excel"
[[ ! -e $WORK/opened ]] || fail "el abridor de prueba no debía abrirla"

focus_main
quit_program
files=$(ls -A "$WORK/wf/Planillas")
[[ $files == "Sellados_Autos_2026-02-09_2026-02-13.xlsx" ]] || fail "Planillas contiene: $files"
echo "e2e spreadsheet: passed"
