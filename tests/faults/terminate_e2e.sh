#!/usr/bin/env bash
# The real program ended by the desktop (SIGTERM) and by Ctrl+C (SIGINT)
# with a receipt form open for insert: the form is cancelled as "Cancelar"
# does, so no reserved, empty receipt is left, and the placements are written.
#   terminate_e2e.sh PROGRAM INSTALLER DUMP
set -euo pipefail
APP=$1
INSTALL=$2
DUMP=$3
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_window.sh"
start_display

"$INSTALL" "$WORK/wf" --codigo-autos 1234 --codigo-motos 33000 --anio 2026 >/dev/null
cd "$WORK/wf"
step() { sleep "${1:-0.4}"; }
await_window() { timeout 30 xdotool search --sync --onlyvisible --name "$1" >/dev/null || fail "no apareció '$1'"; step 0.3; }

for signal in TERM INT; do
  "$APP" >"$WORK/app.log" 2>&1 &
  APP_PID=$!
  MAIN=$(timeout 30 xdotool search --sync --name "Dorvika Sellado" | head -1)
  [[ -n $MAIN ]] || fail "no apareció el programa"
  xdotool windowfocus --sync "$MAIN"; step 1
  eval "$(xdotool getwindowgeometry --shell "$MAIN")"
  xdotool mousemove "$((X + 56))" "$((Y + 45))" click 1   # "Sellados Autos"
  step 1
  xdotool key alt+a                                        # "&Agregar": a number is reserved
  await_window "Actualizando"
  [[ $("$DUMP" "$WORK/wf" autos 2026 | wc -l) == 1 ]] || fail "la ficha no reservó su número"
  kill "-$signal" "$APP_PID"
  for _ in $(seq 150); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$APP_PID" 2>/dev/null && fail "SIG$signal no cerró el programa"
  wait "$APP_PID" || true
  APP_PID=
  left=$("$DUMP" "$WORK/wf" autos 2026)
  [[ -z $left ]] || fail "SIG$signal dejó un recibo reservado: '$left'"
  grep -q '^\[Sellados_ABM\]' DvkSell2.INI || fail "SIG$signal: la ficha no guardó su posición"
  rm -f DvkSell2.INI
done
echo "terminate: 2 passed, 0 failed"
