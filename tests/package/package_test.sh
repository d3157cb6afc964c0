#!/usr/bin/env bash
# The Debian package as an office gets it: built once with CPack (with a
# maintainer of its own, as whoever hands it to offices builds it), lintian's
# verdict, unpacked into a throw-away root, its files, documentation, man
# pages and menu entry checked, then its launcher
# started from that root as from the menu: the first start lays out the
# working folder the setting names, the frame opens; a second start goes
# straight to the frame and leaves the folder as it was. F1 opens the quick
# guide over the first-start dialog and over the frame.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD=$1
SOURCE=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/real_window.sh"

# --- the package, built once
MAINTAINER="Oficina de Sistemas <sistemas@registro.example>"
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" -D "CPACK_PACKAGE_CONTACT=$MAINTAINER" >"$WORK/cpack.log" 2>&1 \
  || { cat "$WORK/cpack.log" >&2; fail "cpack no armó el paquete"; }
DEB=$(ls "$WORK"/out/dorvika-sellado_*.deb)

field() { dpkg-deb -f "$DEB" "$1"; }
[[ $(field Package) == dorvika-sellado ]] || fail "nombre del paquete: $(field Package)"
[[ $(field Maintainer) == "$MAINTAINER" ]] || fail "Maintainer: $(field Maintainer)"
VERSION=$(field Version)
DEPENDS=$(field Depends)
for dep in libqt6widgets6 libqt6gui6 libsqlite3-0 libc6 fonts-liberation fonts-dejavu-core qt6-translations-l10n; do
  grep -q "\b$dep\b" <<<"$DEPENDS" || fail "Depends sin $dep: $DEPENDS"
done

ROOT=$WORK/root
dpkg-deb -x "$DEB" "$ROOT"

# --- its files
for exe in usr/bin/dorvika-sellado usr/bin/dvk_install usr/bin/dvk_migrate usr/lib/dorvika-sellado/DorvikaSellado; do
  [[ -f $ROOT/$exe && -x $ROOT/$exe ]] || fail "falta el ejecutable /$exe"
done
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
  icon=$ROOT/usr/share/icons/hicolor/$size/apps/dorvika-sellado.png
  [[ -f $icon ]] || fail "falta el ícono $size"
  [[ $(identify -format '%wx%h' "$icon") == "$size" ]] || fail "el ícono $size mide $(identify -format '%wx%h' "$icon")"
done
[[ -f $ROOT/usr/share/icons/hicolor/scalable/apps/dorvika-sellado.svg ]] || fail "falta el ícono escalable"
# --- lintian: no error (its warnings and notes are shown, not counted)
command -v lintian >/dev/null || fail "falta lintian (scripts/setup lo instala)"
lintian --fail-on error "$DEB" >"$WORK/lintian.log" 2>&1 || { cat "$WORK/lintian.log" >&2; fail "lintian: el paquete tiene errores"; }
grep -v '^running with root privileges' "$WORK/lintian.log" >&2 || true

# --- documentation: Debian's copyright and changelog, the guide
DOC=$ROOT/usr/share/doc/dorvika-sellado
[[ $(head -1 "$DOC/copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] \
  || fail "copyright no está en el formato legible por máquina"
gzip -t "$DOC/changelog.gz" || fail "changelog.gz no es un gzip válido"
file "$DOC/changelog.gz" | grep -q 'max compression' || fail "changelog.gz no está comprimido con -9: $(file "$DOC/changelog.gz")"
! file "$DOC/changelog.gz" | grep -q 'was "' || fail "changelog.gz guarda el nombre del archivo (gzip sin -n)"
changes=$(zcat "$DOC/changelog.gz" | dpkg-parsechangelog -l- -S Version 2>&1)
[[ $changes == "$VERSION" ]] || fail "la versión del changelog ($changes) no es la del paquete ($VERSION)"
zcat "$DOC/changelog.gz" | dpkg-parsechangelog -l- -S Maintainer | grep -qxF "$MAINTAINER" \
  || fail "el changelog no nombra al responsable del paquete"
[[ -f $DOC/guia-rapida/index.html ]] || fail "/usr/share/doc/dorvika-sellado/guia-rapida no lleva a la guía"

# --- man pages: every one there, with the package's version, read by man without a warning
for page in dorvika-sellado dvk_install dvk_migrate; do
  gz=$ROOT/usr/share/man/man1/$page.1.gz
  [[ -f $gz ]] || fail "falta la página de manual de $page"
  zcat "$gz" | grep '^\.TH ' | grep -qF "\"Dorvika Sellado $VERSION\"" || fail "la página de $page no lleva la versión $VERSION"
  warnings=$(LANG=C.UTF-8 MANWIDTH=80 man --warnings -M "$ROOT/usr/share/man" "$page" 2>&1 >"$WORK/$page.txt")
  [[ -z $warnings ]] || fail "man $page avisa: $warnings"
  grep -q "^NOMBRE" "$WORK/$page.txt" || fail "man $page no muestra la página"
done
grep -q -- '--grupo' "$WORK/dvk_install.txt" || fail "man dvk_install no explica --grupo"
for folder in Planillas/ Respaldos/ ATER/; do
  grep -q "$folder" "$WORK/dvk_install.txt" || fail "man dvk_install no nombra $folder"
done
# Every file of the source's share/ is in the package as it stands there.
(cd "$SOURCE/share" && find . -type f ! -path './man/*') | while read -r f; do
  cmp -s "$SOURCE/share/$f" "$ROOT/usr/share/$f" || fail "/usr/share/${f#./} falta o difiere"
done
# Nothing else: no headers, static libraries or test programs.
stray=$(cd "$ROOT" && find . -type f ! -path './usr/bin/*' ! -path './usr/lib/dorvika-sellado/*' \
          ! -path './usr/share/applications/*' ! -path './usr/share/icons/*' ! -path './usr/share/man/*' \
          ! -path './usr/share/dorvika-sellado/*' ! -path './usr/share/doc/dorvika-sellado/*')
[[ -z $stray ]] || fail "archivos de más en el paquete: $stray"

DESKTOP=$ROOT/usr/share/applications/dorvika-sellado.desktop
desktop-file-validate "$DESKTOP" || fail "la entrada del menú no es válida"
entry() { sed -n "s/^$1=//p" "$DESKTOP"; }
[[ $(entry Name) == "Dorvika Sellado" ]] || fail "Name=$(entry Name)"
[[ $(entry Exec) == dorvika-sellado ]] || fail "Exec=$(entry Exec)"
[[ $(entry Icon) == dorvika-sellado ]] || fail "Icon=$(entry Icon)"
[[ $(entry Categories) == "Office;Finance;" ]] || fail "Categories=$(entry Categories)"

# --- the first start, from the unpacked root, on a display of our own
# One default more than the package ships: the installed programs must take
# their own files from the root's usr/share, not from the source tree.
mkdir -p "$ROOT/usr/share/dorvika-sellado/defaults/fondos"
cp "$ROOT/usr/share/icons/hicolor/32x32/apps/dorvika-sellado.png" "$ROOT/usr/share/dorvika-sellado/defaults/fondos/prueba-paquete.png"
start_display
export QT_QPA_PLATFORM=xcb
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config
unset DVK_FOLDER
mkdir -p "$XDG_CONFIG_HOME"
printf 'carpeta=~/Oficina 2\n' >"$XDG_CONFIG_HOME/dorvika-sellado.conf"
FOLDER="$HOME/Oficina 2"

step() { sleep "${1:-0.3}"; }
await_window() { timeout 30 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1 || true; }

"$ROOT/usr/bin/dorvika-sellado" >"$WORK/first.log" 2>&1 &
APP_PID=$!
DIALOG=$(await_window "Instalación de Dorvika Sellado")
[[ -n $DIALOG ]] || { cat "$WORK/first.log" >&2; fail "no apareció el diálogo del primer inicio"; }
[[ ! -e $FOLDER ]] || fail "la carpeta existe antes de confirmar"
xdotool windowfocus --sync "$DIALOG"; step 0.6
# F1 over the dialog, a modal window: the guide opens at its first start,
# from the package's own files; Esc goes back to the dialog.
xdotool key F1
HELP=$(await_window "Ayuda de Dorvika Sellado")
[[ -n $HELP ]] || { cat "$WORK/first.log" >&2; fail "F1 no abrió la guía sobre el diálogo del primer inicio"; }
[[ $(xdotool getwindowname "$HELP") == *"primer inicio"* ]] || fail "la guía abrió en $(xdotool getwindowname "$HELP")"
xdotool windowfocus --sync "$HELP"; step; xdotool key Escape; step 0.6
xdotool search --onlyvisible --name "Ayuda de Dorvika Sellado" >/dev/null 2>&1 && fail "Esc no cerró la guía"
xdotool windowfocus --sync "$DIALOG"; step 0.6
# The car code typed over the default; the motorcycle code and the year kept.
xdotool key ctrl+a; xdotool type --delay 40 "1234"; step
for _ in 1 2 3 4; do xdotool key Return; step; done   # Enter through the fields to "Instalar"
MAIN=$(await_window "Dorvika Sellado - V.")
[[ -n $MAIN ]] || { cat "$WORK/first.log" >&2; fail "no se abrió el marco después de instalar"; }
# The title carries the package's version, from the one place it is written.
[[ $(xdotool getwindowname "$MAIN") == "Dorvika Sellado - V.  $VERSION-"* ]] \
  || fail "el título es \"$(xdotool getwindowname "$MAIN")\", sin la versión $VERSION del paquete"
xdotool windowfocus --sync "$MAIN"; step 0.6
xdotool key F1
HELP=$(await_window "Ayuda de Dorvika Sellado")
[[ -n $HELP ]] || fail "F1 no abrió la guía desde el marco"
xdotool windowfocus --sync "$HELP"; step; xdotool key Escape; step

# The launcher became the program, in the new folder, under the program's name and icon.
[[ $(xdotool getwindowpid "$MAIN") == "$APP_PID" ]] || fail "el marco no es del proceso lanzado"
[[ $(readlink "/proc/$APP_PID/cwd") == "$FOLDER" ]] || fail "el programa no corre en $FOLDER"
[[ $(readlink "/proc/$APP_PID/exe") == "$ROOT/usr/lib/dorvika-sellado/DorvikaSellado" ]] \
  || fail "corre $(readlink "/proc/$APP_PID/exe")"
xprop -id "$MAIN" WM_CLASS | grep -q '"DorvikaSellado"$' || fail "WM_CLASS: $(xprop -id "$MAIN" WM_CLASS)"
icons=$(xprop -id "$MAIN" _NET_WM_ICON)
for size in '16 x 16' '48 x 48' '128 x 128'; do
  grep -q "Icon ($size)" <<<"$icons" || fail "el marco no lleva el ícono del programa de $size"
done

for f in General/DORVIKA.TPS Instalacion.ini; do [[ -f $FOLDER/$f ]] || fail "falta $f en la carpeta de trabajo"; done
for d in AUTOS/SELLADOS MOTOS/SELLADOS ATER fondos; do [[ -d $FOLDER/$d ]] || fail "falta la carpeta $d"; done
# The program's own defaults came from the package.
(cd "$ROOT/usr/share/dorvika-sellado/defaults" && find . -type f) | while read -r f; do
  cmp -s "$ROOT/usr/share/dorvika-sellado/defaults/$f" "$FOLDER/$f" || fail "no se copió ${f#./} a la carpeta"
done
codes=$(sqlite3 "file:$FOLDER/General/DORVIKA.TPS?mode=ro" "SELECT DORVIKA || ' ' || CODIGO || ' ' || ANO FROM records ORDER BY DORVIKA" 2>&1)
year=$(date +%Y)
[[ $codes == *"& 32001.0 $year"* && $codes == *"* 1234.0 $year"* ]] || fail "datos del registro: $codes"

kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true; APP_PID=
key_before=$(md5sum <"$FOLDER/Instalacion.ini")

# --- a second start: straight to the frame, the folder as it was
"$ROOT/usr/bin/dorvika-sellado" >"$WORK/second.log" 2>&1 &
APP_PID=$!
MAIN=$(await_window "Dorvika Sellado - V.")
[[ -n $MAIN ]] || { cat "$WORK/second.log" >&2; fail "el segundo inicio no abrió el marco"; }
if xdotool search --onlyvisible --name "Instalación de Dorvika Sellado" >/dev/null 2>&1; then
  fail "el segundo inicio volvió a preguntar"
fi
[[ $(md5sum <"$FOLDER/Instalacion.ini") == "$key_before" ]] || fail "el segundo inicio cambió la instalación"
kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true; APP_PID=

# --- a folder named on the command line stands for the configured one (which
# exists): the first-start dialog asks for it, and Esc leaves nothing behind.
"$ROOT/usr/bin/dorvika-sellado" "$WORK/Otra oficina" >"$WORK/third.log" 2>&1 &
APP_PID=$!
DIALOG=$(await_window "Instalación de Dorvika Sellado")
[[ -n $DIALOG ]] || { cat "$WORK/third.log" >&2; fail "la carpeta del argumento no llevó al primer inicio"; }
xdotool windowfocus --sync "$DIALOG"; step 0.6; xdotool key Escape
for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "Esc no cerró el primer inicio"
APP_PID=
[[ ! -e "$WORK/Otra oficina" ]] || fail "cancelar el primer inicio dejó una carpeta"
echo "paquete $(basename "$DEB") verificado"
