#!/usr/bin/env bash
# A new computer, as a new user meets it: an office's installation makes its
# daily backup at close, the archive goes on a USB stick; on the new computer
# (an empty home) the menu entry's first-start dialog offers "Recuperar un
# respaldo…": the stick is walked to with the directory picker, the archive
# chosen from the list, and the program starts in the new working folder,
# whose receipts and owner key are the archive's. Then a computer installed
# anew for the same registry takes the archive through "Recuperar" after the
# question that says what changes, its own key kept.
#   recovery_e2e.sh PROGRAM LAUNCHER INSTALLER DUMP SEED
APP=$1
LAUNCHER=$2
INSTALL=$3
DUMP=$4
SEED=$5
source "$(dirname "${BASH_SOURCE[0]}")/x11_session.sh"
shot() { import -window root "$SHOTS/e2e-recovery-$1.png"; }
start_display

# The old computer: receipts of both competences, the day's backup made at the close.
install_folder
receipt() { echo "10/03/2026;01/03/2026;10;$1;20123456786;20000000060;COMPLETO;1000.00;1.5;15.00;0.00;15.00"; }
{ receipt AA000BB; receipt AA001BB; receipt AA002BB; } | "$SEED" "$WORK/wf" autos 2026 || fail "no se cargaron los recibos de autos"
{ receipt 001ABC; receipt 002ABC; } | "$SEED" "$WORK/wf" motos 2026 || fail "no se cargaron los recibos de motos"
cd "$WORK/wf"
start_program
focus_main
step 1
quit_program
cd "$WORK"
archive=$(compgen -G "$WORK/wf/Respaldos/Respaldo-*.zip" | head -1)
[[ -n $archive ]] || fail "no hay respaldo diario"
mkdir -p "$WORK/pendrive/fotos"
cp "$archive" "$WORK/pendrive/"

# The new computer: nobody's settings, no working folder.
export HOME=$WORK/home
mkdir -p "$HOME"
unset XDG_CONFIG_HOME
QT_QPA_PLATFORM=xcb "$LAUNCHER" >"$WORK/launcher.log" 2>&1 &
APP_PID=$!
DIALOG=$(timeout 30 xdotool search --sync --onlyvisible --name "Instalación de Dorvika Sellado" | head -1) \
  || fail "no apareció el diálogo del primer inicio"
timeout 10 xdotool windowfocus --sync "$DIALOG" || fail "el diálogo no tomó el foco"
step 1
shot first-start
keys alt+r                                   # "&Recuperar un respaldo…"
await_window "Elegir carpeta"
shot picker
# From the root the picker opens on, down to the stick by typing each folder's name.
rel=${WORK#/}
IFS=/ read -ra parts <<<"$rel/pendrive"
for part in "${parts[@]}"; do
  typed "$part"
  keys Return
  step 0.5
done
shot picker-stick
keys alt+a                                   # "&Aceptar"
await_window "Elegir el respaldo"
shot archives
keys Return                                  # the newest, the only one
step 1
shot question
keys Return                                  # "&Crea"
for _ in $(seq 150); do [[ -f $HOME/DorvikaSellado/Instalacion.ini ]] && break; sleep 0.2; done
[[ -f $HOME/DorvikaSellado/Instalacion.ini ]] || { shot stuck; fail "no se creó la carpeta de trabajo"; }
step 1
shot told
keys Return                                  # the message that says where it is
MAIN=$(timeout 30 xdotool search --sync --onlyvisible --name "^Dorvika Sellado" | head -1) || { shot no-frame; fail "no se abrió el programa"; }
step 1
shot program
focus_main
quit_program

old_receipts=$("$DUMP" "$WORK/wf" autos 2026; "$DUMP" "$WORK/wf" motos 2026)
new_receipts=$("$DUMP" "$HOME/DorvikaSellado" autos 2026; "$DUMP" "$HOME/DorvikaSellado" motos 2026)
[[ $(wc -l <<<"$new_receipts") == 5 ]] || fail "recibos en la carpeta nueva: '$new_receipts'"
[[ $new_receipts == "$old_receipts" ]] || fail "los recibos no son los del respaldo: '$new_receipts'"
[[ $(grep Clave "$HOME/DorvikaSellado/Instalacion.ini") == $(grep Clave "$WORK/wf/Instalacion.ini") ]] \
  || fail "la clave de la instalación no es la del respaldo"
compgen -G "$HOME/.DorvikaSellado.nuevo-*" >/dev/null && fail "quedó la carpeta a medio hacer"

# Installed anew for the same registry before the archive was found.
"$INSTALL" "$WORK/otra" --codigo-autos 1234 --codigo-motos 33000 --anio 2026 >/dev/null || fail "no se pudo instalar la otra"
receipt ZZ999ZZ | "$SEED" "$WORK/otra" autos 2026 || fail "no se cargó el recibo de la otra"
own_key=$(grep Clave "$WORK/otra/Instalacion.ini")
cd "$WORK/otra"
start_program
focus_main
step 1
keys alt+b Down Return                       # "Recuperar Backup"
step 1
typed "$WORK/pendrive"
keys Tab Tab                                 # folder button, "Recuperar"
keys space
await_window "Elegir el respaldo"
keys Return
step 1
shot other-installation-question
keys alt+r                                   # "&Recupera"; the default is "&No"
await_file() { for _ in $(seq 150); do compgen -G "$1" >/dev/null && { step 0.5; return; }; sleep 0.2; done; fail "no apareció $1"; }
await_file "$WORK/otra/Respaldo-anterior-*.zip"
step 1
shot other-installation-told
keys Return
focus_main
keys alt+c
quit_program
cd "$WORK"
other_receipts=$("$DUMP" "$WORK/otra" autos 2026; "$DUMP" "$WORK/otra" motos 2026)
[[ $other_receipts == "$old_receipts" ]] || fail "los recibos de la otra instalación no son los del respaldo: '$other_receipts'"
[[ $(grep Clave "$WORK/otra/Instalacion.ini") == "$own_key" ]] || fail "la otra instalación cambió su clave"
echo "e2e recovery: 2 passed, 0 failed"
