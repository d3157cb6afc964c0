#!/usr/bin/env bash
# The real program in a real window: a fresh working folder, a category, a car
# receipt and a motorcycle receipt entered with the keyboard (the car list
# remembered maximized, the motorcycle list opened over it), the program
# closed with "&Salir"; then the files it wrote are checked.
#   receipts_e2e.sh PROGRAM INSTALLER DUMP
# The toolbar's buttons are pressed by their text through an accessibility
# bus of the run's own, so the script runs inside a D-Bus session of its own.
if [[ -z ${DVK_E2E_BUS:-} ]]; then
  DVK_E2E_BUS=1 exec timeout 200 dbus-run-session -- bash "$0" "$@"
fi
APP=$1
INSTALL=$2
DUMP=$3
HERE=$(dirname "${BASH_SOURCE[0]}")
source "$HERE/x11_session.sh"
start_display
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

install_folder
cd "$WORK/wf"
# A maximized window giving way to another once crashed the program.
printf '[Sellados_Ver]\r\nMaximize=Yes\r\n' >>DvkSell2.INI
chmod 600 DvkSell2.INI   # as the program keeps it: a wider one is warned of at start-up
# Freed memory overwritten: a use after free fails this run, not one run in five.
MALLOC_PERTURB_=165 start_program

press_toolbar() { # the button's text
  /usr/bin/python3 "$HERE/press_button.py" "$1" 30 || { shot "toolbar"; fail "no se encontró el botón '$1'"; }
  step 0.8
}

focus_main
step 1

# A category through "Rubros": Alt+A opens "&Archivos", Return its first item.
keys alt+a Return
step 1   # the list is a window inside the frame: nothing to wait on
keys alt+a
await_window "Actualizando"
tab_in "10"
tab_in "Transferencia"
tab_in "1.5"
tab_in "VENDEDOR"
tab_in "COMPRADOR"
tab_in "TITULAR"
tab_in "500"
shot category-form
keys Return
await_gone "Actualizando"
focus_main

# One receipt in each competence, from the toolbar's two list buttons.
enter_receipt() {
  local plate=$1 names_known=$2
  keys alt+a
  await_window "Actualizando"
  step 0.5
  shot "$3-form-empty"
  keys Tab                      # order number as proposed
  tab_in "10/03/2026"           # collection date
  tab_in "01/03/2026"           # act date
  keys Tab                      # category lookup button
  tab_in "10"                   # category
  tab_in "$plate"
  tab_in "100000"               # taxable base
  keys Tab                      # rate from the category
  keys Tab                      # stamp tax as proposed: 1,500.00
  keys Tab Tab Tab              # fine, interest, with surcharges
  keys Tab Tab Tab              # copies, copies fee, total
  keys Tab                      # CUIT 1 lookup button
  tab_in "20123456786"
  [[ $names_known == yes ]] || tab_in "PEREZ JUAN"   # a name found is not typed: its field is closed
  keys Tab                      # CUIT 2 lookup button
  tab_in "20000000060"
  [[ $names_known == yes ]] || tab_in "GOMEZ ANA"
  keys Tab                      # condition from the category
  shot "$3-form"
  keys Return                   # "Grabar"
  await_gone "Actualizando"
  focus_main
  shot "$3-list"
}

press_toolbar "Sellados Autos"
focus_main
enter_receipt AB123CD no autos
press_toolbar "Sellados Motos"
focus_main
# The names typed on the car receipt are in the directory for the motorcycle one.
enter_receipt 123ABC yes motos

quit_program

# What the program wrote.
grep -q '^\[Main\]' DvkSell2.INI || fail "DvkSell2.INI sin [Main]"
grep -q '^\[__Dont_Touch_Me__\]' DvkSell2.INI || fail "DvkSell2.INI sin __Dont_Touch_Me__"
grep -q '^Sectors=0' DvkSell2.INI || fail "DvkSell2.INI sin Sectors=0"
grep -q '^\[Sellados_ABM\]' DvkSell2.INI || fail "la ficha de sellados no guardó su posición"

autos=$("$DUMP" "$WORK/wf" autos 2026)
motos=$("$DUMP" "$WORK/wf" motos 2026)
[[ $autos == "1;AB123CD;10;20123456786;20000000060;1500" ]] || fail "recibo de autos: '$autos'"
[[ $motos == "1;123ABC;10;20123456786;20000000060;1500" ]] || fail "recibo de motos: '$motos'"
cuits=$("$DUMP" "$WORK/wf" cuit - | tr '\n' '|')
[[ $cuits == "20000000060;GOMEZ ANA|20123456786;PEREZ JUAN|" ]] || fail "directorio de CUIT: '$cuits'"
echo "e2e: 3 passed, 0 failed"
