# Shared by the end-to-end scripts: over the display and throw-away folder of
# real_window.sh, a fresh working folder, the program started in it, and
# keyboard helpers with time limits. Sourced after setting APP and INSTALL;
# sets MAIN besides what real_window.sh sets.
set -euo pipefail
SHOTS=${DVK_E2E_SHOTS:-$PWD}
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_window.sh"

# A run under a locale the machine lacks would quietly run under C.
wanted=${LC_ALL:-${LANG:-C}}
available=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '-')
grep -qxF "$(tr 'A-Z' 'a-z' <<<"$wanted" | tr -d '-')" <<<"$available" \
  || fail "falta el idioma $wanted (scripts/setup genera es_AR.UTF-8)"

# A fresh working folder of registries 1234 and 33000 for 2026, in $WORK/wf.
install_folder() {
  "$INSTALL" "$WORK/wf" --codigo-autos 1234 --codigo-motos 33000 --anio 2026 >/dev/null || fail "no se pudo instalar"
}

# Starts the program in the current folder and waits for its frame.
start_program() {
  QT_QPA_PLATFORM=xcb "$APP" >"$WORK/app.log" 2>&1 &
  APP_PID=$!
  MAIN=$(timeout 30 xdotool search --sync --name "Dorvika Sellado" | head -1) || fail "no apareció el programa"
}

step() { sleep "${1:-0.4}"; }
focus_main() { timeout 10 xdotool windowfocus --sync "$MAIN" || fail "el marco no tomó el foco"; step 0.2; }
keys() { for k in "$@"; do xdotool key "$k"; step 0.15; done; }
typed() { xdotool type --delay 40 "$1"; step 0.15; }
tab_in() { typed "$1"; keys Tab; }
shot() { import -window root "$SHOTS/e2e-$1.png"; }
# Waits for a dialog of that title to be up, or gone, so a slow machine keeps pace.
await_window() {
  timeout 30 xdotool search --sync --onlyvisible --name "$1" >/dev/null || { shot "missing"; fail "no apareció '$1'"; }
  step 0.3
}
await_gone() {
  for _ in $(seq 150); do xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || { step 0.3; return; }; sleep 0.2; done
  fail "no se cerró '$1'"
}

# "&Salir" closes the frame and every window in it.
quit_program() {
  keys alt+s
  for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$APP_PID" 2>/dev/null && { shot stuck; fail "el programa no terminó con &Salir"; }
  wait "$APP_PID" || fail "el programa terminó con error"
  APP_PID=
}
