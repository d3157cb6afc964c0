#!/usr/bin/env bash
# A clerk's keyboard in a real window, over the car list remembered
# maximized: the workbook's export closes by itself after its message, and
# the next Enter opens no receipt of the list behind it; Esc and Alt+R close
# the list, so an Enter after them opens nothing either. Screenshots show the
# export dialog at its own size over the maximized list.
#   keyboard_e2e.sh PROGRAM INSTALLER SEED
APP=$1
INSTALL=$2
SEED=$3
source "$(dirname "${BASH_SOURCE[0]}")/x11_session.sh"
start_display

install_folder
"$SEED" "$WORK/wf" autos 2026 <<'RECEIPTS' || fail "no se pudieron cargar los recibos"
10/02/2026;05/02/2026;10;AB123CD;20123456786;;COMPRADOR;100000;1.5;1500;30;1530
11/02/2026;11/02/2026;10;AC456EF;20123456786;20000000060;VENDEDOR;2000.50;1;20.01;0;20.01
RECEIPTS
# The desktop's spreadsheet program refuses the workbook: the program says where it is.
printf '#!/bin/sh\nexit 3\n' >"$WORK/opener"
chmod +x "$WORK/opener"
export DVK_ABRIR_CON=$WORK/opener

cd "$WORK/wf"
printf '[Sellados_Ver]\r\nMaximize=Yes\r\n' >>DvkSell2.INI
chmod 600 DvkSell2.INI   # as the program keeps it: a wider one is warned of at start-up
start_program
shot() { import -window root "$SHOTS/e2e-keyboard-$1.png"; }
focus_main
step 1

open_list() {
  focus_main
  keys alt+a Down Down Down Down Return   # "Archivos > Sellados"
  step 1                                  # a window inside the frame: nothing to wait on
}
# Enter in the frame, wherever its focus is now, must open no receipt.
enter_opens_nothing() {
  focus_main
  keys Return
  step 1
  if xdotool search --onlyvisible --name "Actualizando" >/dev/null 2>&1; then
    shot "$1"
    fail "$1: Enter abrió un recibo"
  fi
}

# The list itself: Enter opens its highlighted receipt, Esc closes the form.
open_list
shot list
keys Return
await_window "Actualizando"
keys Escape
await_gone "Actualizando"

# The workbook over the maximized list; it closes after its message.
# Alt+E is the list's "&Eliminar": Alt alone takes the menu bar, then "Exportar > Exportar a Excel".
keys alt Right Right Down Down Return
step 1
focus_main                                # without a window manager the closed menu takes the X focus along
shot excel-over-maximized-list
tab_in "09/02/2026"
tab_in "13/02/2026"
keys space Tab
keys space
await_window "Exportar a Excel"
shot excel-message
keys Return
await_gone "Exportar a Excel"
[[ -s $WORK/wf/Planillas/Sellados_Autos_2026-02-09_2026-02-13.xlsx ]] || fail "no se escribió la planilla"
enter_opens_nothing after-export
shot after-export

# Back to the list through "Ventanas"; Esc closes it.
keys alt+v 1
step 0.5
keys Escape
step 0.5
enter_opens_nothing after-escape

# Alt+R is the list's "Ce&rrar".
open_list
keys alt+r
step 0.5
enter_opens_nothing after-alt-r
shot closed

focus_main
quit_program
echo "e2e keyboard: passed"
