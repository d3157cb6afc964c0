#!/usr/bin/env bash
# The journal's windows in a real window: a car receipt of a liquidated
# period corrected through its form (the question answered "Si"), then
# "&Historial" from the receipt list, and the journal report from "Reportes >
# Historial de cambios", previewed and saved where "Guardar PDF" proposes it.
#   history_e2e.sh PROGRAM INSTALLER PERIOD_SEED RECEIPT_SEED
APP=$1
INSTALL=$2
PERIODS=$3
RECEIPTS=$4
source "$(dirname "${BASH_SOURCE[0]}")/x11_session.sh"
start_display

install_folder
"$PERIODS" "$WORK/wf" >/dev/null <<'LINES' || fail "no se pudieron cargar los períodos"
2026;11;09/03/2026;13/03/2026;16/03/2026;1;100000;1500;0;0;0
LINES
"$RECEIPTS" "$WORK/wf" autos 2026 <<'LINES' || fail "no se pudo cargar el recibo"
10/03/2026;01/03/2026;10;AB123CD;20123456786;20000000060;COMPRADOR;100000;1.5;1500;0;1500
LINES
cd "$WORK/wf"
start_program
shot() { import -window root "$SHOTS/e2e-history-$1.png"; }

focus_main
step 1
# Category 10, as the receipt has it: "Archivos > Rubros", "&Agregar".
keys alt+a Return
step 1
keys alt+a
await_window "Actualizando"
tab_in "10"
tab_in "Transferencia"
tab_in "1.5"
tab_in "VENDEDOR"
tab_in "COMPRADOR"
tab_in "TITULAR"
tab_in "500"
keys Return
await_gone "Actualizando"
focus_main
keys Escape
step 0.5
focus_main
# "Archivos > Sellados", the fifth item.
keys alt+a Down Down Down Down Return
step 1.5
shot list
# "&Corregir" on the only receipt: its period is liquidated, asked first.
keys alt+c
await_window "Período liquidado"
shot question
keys alt+s
await_window "Actualizando"
step 0.5
keys Tab Tab Tab Tab Tab      # order number, dates, lookup button, category: to the plate
keys ctrl+a
tab_in "AC456DE"
shot form
# Back over the fields to "Grabar", before "Cancelar" at the chain's start.
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
shot form-save
keys Return
step 1
shot form-saved
await_gone "Actualizando"
step 0.5
focus_main
step 0.5
keys alt+h
await_window "Historial del recibo 1"
step 0.5
shot historial
keys Escape
await_gone "Historial del recibo"
step 0.5
shot list-after
keys Escape                   # the list, whose Alt+R is its "Ce&rrar"
step 0.5

# "Reportes > Historial de cambios", the one before the last: today's changes, all tables and stations.
focus_main
today=$(date +%d/%m/%Y)
keys alt+r Up Up
step 0.5
shot report-menu
keys Return
step 1
typed "$(date +%d%m%Y)"
keys Tab
typed "$(date +%d%m%Y)"
keys Tab
shot report-dialog
keys Tab Tab Return           # past the station and the tables, "Listado"
step 2
shot report
keys alt+g
await_window "Guardar PDF"
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "Guardar PDF" | head -1)"
step 0.3
keys Return
iso=$(date +%Y-%m-%d)
pdf="$WORK/wf/Reportes/Historial_${iso}_${iso}.pdf"
for _ in $(seq 150); do [[ -s $pdf ]] && break; sleep 0.2; done
[[ -s $pdf ]] || { shot nofile; ls -R "$WORK/wf/Reportes" >&2; fail "no se escribió $pdf"; }
await_window "Reporte"
shot saved
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "^Reporte$" | tail -1)"
keys Return
step 0.5

text=$(pdftotext -layout "$pdf" - | tr -s ' ')
for t in "HISTORIAL DE CAMBIOS" "el $today" "Dominio: AB123CD → AC456DE" "Recibo del período 11, ya liquidado" \
         "Pregunta: Este recibo pertenece al período 11" "Respuesta: Si" "Tabla de SELLADOS" "Actualizando...Sellados"; do
  grep -qF "$t" <<<"$text" || fail "el historial no dice '$t': $text"
done
focus_main; keys Escape
focus_main
quit_program
echo "e2e history: Historial of a corrected receipt and the journal report passed"
