#!/usr/bin/env bash
# The real program in a real window, with the keyboard: "Respaldar" into a
# folder picked with the directory picker, a receipt added by another
# station, "Recuperar" from that folder typed without its final "/": the
# receipt is gone and the earlier ones are there. At the close, the day's
# automatic backup is in Respaldos/.
#   backup_e2e.sh PROGRAM INSTALLER DUMP SEED
set -euo pipefail
APP=$1
INSTALL=$2
DUMP=$3
SEED=$4
SHOTS=${DVK_E2E_SHOTS:-$PWD}
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_window.sh"
start_display
export QT_QPA_PLATFORM=xcb

"$INSTALL" "$WORK/wf" --codigo-autos 1234 --codigo-motos 33000 --anio 2026 >/dev/null
mkdir -p "$WORK/pendrive/respaldos" "$WORK/pendrive/otra"
receipt() { echo "10/03/2026;01/03/2026;10;$1;20123456786;20000000060;COMPLETO;1000.00;1.5;15.00;0.00;15.00"; }
{ receipt AA000BB; receipt AA001BB; receipt AA002BB; } | "$SEED" "$WORK/wf" autos 2026 || fail "no se cargaron los recibos iniciales"
cd "$WORK/wf"
"$APP" >"$WORK/app.log" 2>&1 &
APP_PID=$!

MAIN=$(timeout 30 xdotool search --sync --name "Dorvika Sellado" | head -1)
[[ -n $MAIN ]] || fail "no apareció el programa"
step() { sleep "${1:-0.4}"; }
focus_main() { xdotool windowfocus --sync "$MAIN"; step 0.2; }
keys() { for k in "$@"; do xdotool key "$k"; step 0.15; done; }
typed() { xdotool type --delay 30 "$1"; step 0.15; }
shot() { import -window root "$SHOTS/e2e-backup-$1.png"; }
await_window() { timeout 30 xdotool search --sync --onlyvisible --name "$1" >/dev/null || fail "no apareció '$1'"; step 0.3; }
await_gone() {
  for _ in $(seq 150); do xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || { step 0.3; return; }; sleep 0.2; done
  fail "no se cerró '$1'"
}
await_file() { # a glob
  for _ in $(seq 150); do compgen -G "$1" >/dev/null && { step 0.5; return; }; sleep 0.2; done
  fail "no apareció $1"
}

focus_main
step 1

# "&Backup", "Respaldar": the folder entry has the focus. Typed up to the
# removable disk, the picker opens there and walks into "respaldos".
keys alt+b Return
step 1
typed "$WORK/pendrive"
keys Tab                       # to the folder button
keys space
await_window "Elegir carpeta"
shot picker
keys Down Down                 # the first row is the folder itself: "otra", then "respaldos"
keys Return                    # into "respaldos"
shot picker-walked
keys alt+a                   # "&Aceptar"
await_gone "Elegir carpeta"
focus_main
keys Tab Tab                   # folder button, "Respaldar"
keys space
await_file "$WORK/pendrive/respaldos/Respaldo.zip"
shot backup-told
keys Return                    # the message with the result
step 0.5
ls -A "$WORK/pendrive/respaldos" | grep -qv '^Respaldo.zip$' && fail "quedó algo más que Respaldo.zip: $(ls -A "$WORK/pendrive/respaldos")"
# Its manifest, read by another program: every size and digest that of the entry it names.
/usr/bin/python3 - "$WORK/pendrive/respaldos/Respaldo.zip" <<'PY' || fail "el manifiesto del respaldo no es el esperado"
import hashlib, json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
m = json.loads(z.read("manifest.json"))
assert m["registryCode"] == 1234, m["registryCode"]
assert m["files"], m
for f in m["files"]:
    data = z.read(f["path"])
    assert f["size"] == len(data), (f["path"], f["size"], len(data))
    assert f["sha256"] == hashlib.sha256(data).hexdigest(), f["path"]
PY
focus_main
keys alt+c                     # "&Cerrar"
step 0.5

# Another station saves a receipt after the backup.
receipt AA003BB | "$SEED" "$WORK/wf" autos 2026 || fail "no se agregó el recibo"
[[ $("$DUMP" "$WORK/wf" autos 2026 | wc -l) == 4 ]] || fail "no hay 4 recibos antes de recuperar"

# "&Backup", "Recuperar Backup": the folder typed without its final "/", the
# archive picked from the list.
focus_main
keys alt+b Down Return
step 1
typed "$WORK/pendrive/respaldos"
keys Tab Tab                   # folder button, "Recuperar"
shot restore-window
keys space
await_window "Elegir el respaldo"   # the archives of the folder and of Respaldos/, newest first
shot restore-list
keys Return                    # the newest: the one just made
await_file "$WORK/wf/Respaldo-anterior-*.zip"
step 1
shot restore-told
keys Return
step 0.5
focus_main
keys alt+c

# "&Salir": the day's automatic backup is made at this first close.
focus_main
keys alt+s
for _ in $(seq 300); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && { shot stuck; fail "el programa no terminó con &Salir"; }
wait "$APP_PID" || fail "el programa terminó con error"
APP_PID=

receipts=$("$DUMP" "$WORK/wf" autos 2026 | cut -d';' -f1,2 | tr '\n' '|')
[[ $receipts == "1;AA000BB|2;AA001BB|3;AA002BB|" ]] || fail "recibos después de recuperar: '$receipts'"
compgen -G "$WORK/wf/Respaldos/Respaldo-$(date +%Y%m%d)-*.zip" >/dev/null || fail "no se hizo el respaldo diario"
ls "$WORK/wf/AUTOS/SELLADOS/" | grep -q -- '-wal$' && fail "quedó un -wal junto al archivo recuperado"
echo "e2e backup: 4 passed, 0 failed"
