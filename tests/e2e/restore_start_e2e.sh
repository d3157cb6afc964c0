#!/usr/bin/env bash
# The real program started after a restore was killed with the settings file
# set aside and the archive's not yet put in: the start undoes the restore
# before any table opens, says so, and the frame opens on the old data, the
# settings file where it was.
#   restore_start_e2e.sh PROGRAM INSTALLER DUMP SEED
set -euo pipefail
APP=$1
INSTALL=$2
DUMP=$3
SEED=$4
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_window.sh"
start_display
export QT_QPA_PLATFORM=xcb

"$INSTALL" "$WORK/wf" --codigo-autos 1234 --codigo-motos 33000 --anio 2026 >/dev/null
receipt() { echo "10/03/2026;01/03/2026;10;$1;20123456786;20000000060;COMPLETO;1000.00;1.5;15.00;0.00;15.00"; }
{ receipt AA000BB; receipt AA001BB; } | "$SEED" "$WORK/wf" autos 2026 || fail "no se cargaron los recibos"
cd "$WORK/wf"
cp General/DORVIKA.TPS "$WORK/settings"

# As the restore left it: its journal, the settings set aside, the archive's settings still unpacked beside.
mkdir -p .recuperando-e2e/.anteriores/General .recuperando-e2e/General
mv General/DORVIKA.TPS .recuperando-e2e/.anteriores/General/DORVIKA.TPS
head -c 8192 /dev/zero > .recuperando-e2e/General/DORVIKA.TPS
cat > .dorvika-recuperacion <<'JOURNAL'
{
  "program": "Dorvika Sellado",
  "startedAt": "2026-12-19T07:40:00",
  "archiveCreatedAt": "2026-12-18T18:05:00",
  "staging": ".recuperando-e2e",
  "safetyArchive": "Respaldo-anterior-20261219-074000.zip",
  "steps": [
    {"kind": "setAside", "from": "General/DORVIKA.TPS", "to": ".recuperando-e2e/.anteriores/General/DORVIKA.TPS", "size": -1},
    {"kind": "putIn", "from": ".recuperando-e2e/General/DORVIKA.TPS", "to": "General/DORVIKA.TPS", "size": 8192}
  ],
  "notInArchive": []
}
JOURNAL

"$APP" >"$WORK/app.log" 2>&1 &
APP_PID=$!
step() { sleep "${1:-0.4}"; }
BOX=$(timeout 30 xdotool search --sync --onlyvisible --name "Recuperar Respaldo" | head -1)
[[ -n $BOX ]] || fail "no se avisó de la recuperación interrumpida"
# Settled before the box: the settings are back, nothing of the restore is left.
cmp -s General/DORVIKA.TPS "$WORK/settings" || fail "DORVIKA.TPS no volvió a su lugar"
[[ ! -e .dorvika-recuperacion ]] || fail "quedó el diario de la recuperación"
[[ ! -e .recuperando-e2e ]] || fail "quedó la carpeta de la recuperación"
xdotool search --onlyvisible --name "^Dorvika Sellado" >/dev/null 2>&1 && fail "el programa abrió antes de avisar"
xdotool windowfocus --sync "$BOX"; step 0.3
xdotool key Return
MAIN=$(timeout 30 xdotool search --sync --onlyvisible --name "Dorvika Sellado" | head -1)
[[ -n $MAIN ]] || fail "no apareció el programa"
step 1
[[ $("$DUMP" "$WORK/wf" autos 2026 | wc -l) == 2 ]] || fail "no están los 2 recibos"
kill "$APP_PID"
wait "$APP_PID" || true
APP_PID=
echo "restore_start: 1 passed, 0 failed"
