#!/usr/bin/env bash
# The reports in a real window: a working folder with three liquidated
# periods and some car receipts; the deposits listing from "Reportes >
# Depósitos", the daily totals and the daily detail, each previewed and saved
# with "Guardar PDF" by keyboard; the PDFs are read back.
#   reports_e2e.sh PROGRAM INSTALLER PERIOD_SEED RECEIPT_SEED
APP=$1
INSTALL=$2
PERIODS=$3
RECEIPTS=$4
source "$(dirname "${BASH_SOURCE[0]}")/x11_session.sh"
start_display

"$INSTALL" "$WORK/wf" --codigo-autos 123 --codigo-motos 33000 --anio 2026 >/dev/null || fail "no se pudo instalar"
"$PERIODS" "$WORK/wf" >/dev/null <<'LINES' || fail "no se pudieron cargar los períodos"
2026;24;15/06/2026;19/06/2026;22/06/2026;2;150000.50;2250.01;1;4000;60
2026;25;22/06/2026;26/06/2026;29/06/2026;3;9000;135;0;0;0
2026;26;29/06/2026;03/07/2026;06/07/2026;1;100;1.5;0;0;0
LINES
"$RECEIPTS" "$WORK/wf" autos 2026 <<'LINES' || fail "no se pudieron cargar los recibos"
15/06/2026;12/06/2026;12;AB123CD;20123456786;;COMPRADOR;150000.50;1.5;2250.01;0;2250.01
17/06/2026;17/06/2026;12;ABC123;20123456786;;COMPRADOR;1000;1.5;15;0;15
25/06/2026;25/06/2026;12;AC001AA;20123456786;;COMPRADOR;500;1.5;7.50;0;7.50
LINES
cd "$WORK/wf"
start_program

shot() { import -window root "$SHOTS/e2e-reports-$1.png"; }
await_file() {
  for _ in $(seq 150); do [[ -s $1 ]] && return; sleep 0.2; done
  shot nofile; fail "no se escribió $1"
}
# "&Guardar PDF" of the active preview, the file's name typed, then the notice answered.
save_pdf() {
  keys alt+g
  await_window "Guardar PDF"
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "Guardar PDF" | head -1)"
  keys ctrl+a
  typed "$1"
  keys Return
  await_file "$1"
  await_window "Reporte"
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "^Reporte$" | tail -1)"
  keys Return
  step 0.5
}

focus_main
step 1

# The deposits listing: the last item of "Reportes", the range, "Listado".
keys alt+r Up Return
step 1
typed 01062026
keys Tab
typed 30062026
keys Tab Return
step 2
shot deposits
printed=$(date +%d/%m/%Y)
save_pdf "$WORK/depositos.pdf"
focus_main; keys Escape

text=$(pdftotext -layout "$WORK/depositos.pdf" - | tr -s ' ')
grep -q "DETALLE DE PERIODOS LIQUIDADOS" <<<"$text" || fail "listado sin título"
grep -q "^ *00123 REGISTRO SECCIONAL" <<<"$text" || fail "listado sin registro: $text"
lines=$(grep -E "^ *2026 (24|25|26) " <<<"$text" | awk '{print $2}' | tr '\n' ' ' || true)
[[ $lines == "25 24 " ]] || fail "períodos listados: '$lines'"
grep -q "Total ---> 2,445.01" <<<"$text" || fail "total del listado: $text"
# The printing date as every other date, whatever the locale.
grep -qE "Impreso el : ($printed|$(date +%d/%m/%Y)) " <<<"$text" || fail "fecha de impresión del listado: $text"

# A range typed in "Totales Diarios" (the first item of "Reportes", highlighted
# as the menu opens) shows in "Control Diario" (the second): its detail lists only the days of the range.
focus_main
keys alt+r Return
step 1
typed 15062026
keys Tab
typed 19062026
keys Tab
step 0.3
shot totals-dialog
keys Tab Return
step 2
shot totals
save_pdf "$WORK/totales.pdf"
focus_main; keys Escape
text=$(pdftotext -layout "$WORK/totales.pdf" - | tr -s ' ')
grep -q "DETALLA DE TOTALES DIARIOS - AUTOS" <<<"$text" || fail "totales sin título: $text"
days=$(grep -oE "^ *[0-9]{2}/06/2026" <<<"$text" | tr -d ' ' | tr '\n' ' ' || true)
[[ $days == "15/06/2026 17/06/2026 " ]] || fail "días de los totales: '$days'"
grep -q "Totales: 151,000.50 2,265.01 2,265.01" <<<"$text" || fail "totales del rango: $text"

focus_main
keys alt+r Down Return
step 1
shot detail-dialog
keys Tab Tab Tab Return
step 2
shot detail
save_pdf "$WORK/detalle.pdf"
focus_main; keys Escape
text=$(pdftotext -layout "$WORK/detalle.pdf" - | tr -s ' ')
grep -q "DETALLA DE MOVIMIENTOS DIARIOS - AUTOS" <<<"$text" || fail "detalle sin título: $text"
plates=$(grep -oE "^ *(AB123CD|ABC123|AC001AA)" <<<"$text" | tr -d ' ' | tr '\n' ' ' || true)
[[ $plates == "AB123CD ABC123 " ]] || fail "el detalle no tomó el rango de los totales: '$plates'"

# The settlement form of period 24 from the period list: "Archivos > Períodos"
# (the third item), the newest period highlighted, two down, Tab to
# "Imprimir Depósito", Enter.
focus_main
keys alt+a Down Down Return
step 1
keys Down Down Tab Return
step 2
shot settlement
save_pdf "$WORK/rendicion.pdf"
text=$(pdftotext -layout "$WORK/rendicion.pdf" - | tr -s ' ')
order=(RENDICIÓN "Convenio de" "Registro Seccional: 00123 REGISTRO SECCIONAL" "Concepto: IMPUESTO DE SELLOS"
       "Período: 24" "Fecha de Rendición: 22/06/2026" "AUTOS 15/06/2026 19/06/2026 2 150,000.50 2,250.01"
       "MOTOS 15/06/2026 19/06/2026 1 4,000.00 60.00" "Total: 3 154,000.50 2,310.01" "Firma y Sellos")
rest=$text
for t in "${order[@]}"; do
  [[ $rest == *"$t"* ]] || fail "rendición: falta '$t' (o fuera de orden): $text"
  rest=${rest#*"$t"}
done
[[ $(pdfimages -list "$WORK/rendicion.pdf" | tail -n +3 | wc -l) -ge 2 ]] || fail "rendición sin los dos emblemas"
focus_main; keys Escape

# "Movimientos Autos" of the same period: its dates into the range, the detail
# without a date check. Closing the preview brought the period list back, its
# focus on "Imprimir Depósito".
step 0.5
shot period-list
keys Tab Tab Return
step 2
shot movements
save_pdf "$WORK/movimientos.pdf"
text=$(pdftotext -layout "$WORK/movimientos.pdf" - | tr -s ' ')
plates=$(grep -oE "^ *(AB123CD|ABC123|AC001AA)" <<<"$text" | tr -d ' ' | tr '\n' ' ' || true)
[[ $plates == "AB123CD ABC123 " ]] || fail "movimientos del período 24: '$plates'"
focus_main; keys Escape

focus_main
quit_program
echo "e2e reports: deposits, daily totals and detail, settlement form, movements passed"
