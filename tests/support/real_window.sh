# Sourced by the scripts that run the real program in a real window: a
# throw-away folder WORK, a display of the script's own (whichever number is
# free), and both gone at exit with the program started as APP_PID.
# DVK_E2E_WM=openbox runs a window manager on that display too.
WORK=$(mktemp -d)
XVFB_PID=
WM_PID=
APP_PID=

cleanup() {
  [[ -n $APP_PID ]] && kill "$APP_PID" 2>/dev/null || true
  [[ -n $WM_PID ]] && kill "$WM_PID" 2>/dev/null || true
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FALLA: $*" >&2; exit 1; }

start_display() {
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$WORK/display" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do [[ -s $WORK/display ]] && break; sleep 0.1; done
  [[ -s $WORK/display ]] || fail "Xvfb no arrancó"
  export DISPLAY=":$(cat "$WORK/display")"
  if [[ -n ${DVK_E2E_WM:-} ]]; then
    "$DVK_E2E_WM" >"$WORK/wm.log" 2>&1 &
    WM_PID=$!
    sleep 1
  fi
}
