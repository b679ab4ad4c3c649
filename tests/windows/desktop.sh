#!/usr/bin/env bash
# The window under Wine: orbidex.exe on a private Xvfb display with openbox, against the Linux
# virtual printer reached as COM5. It starts and finds the printer (the printer's device held by
# Wine, the registry's UltimaPorta), paints itself, goes by the keyboard alone from the main
# window to the fiscal console's "Leitura X" (the printer's COO moves on), and closing the
# window leaves no process behind.
#
#   tests/windows/desktop.sh WINDOWS_BUILD LINUX_BUILD
#
# ORBIDEX_DESKTOP_ARTIFACTS keeps the screenshots and logs in that folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 2 ] || { echo "uso: tests/windows/desktop.sh WINDOWS_BUILD LINUX_BUILD" >&2; exit 2; }
build=$(realpath "$1")
vprinter=$(realpath "$2/orbidex-vprinter")
[ -x "$vprinter" ] || { echo "desktop (Wine): $vprinter is missing" >&2; exit 2; }
[ -f "$build/orbidex.exe" ] || { echo "desktop (Wine): $build/orbidex.exe is missing" >&2; exit 2; }
# shellcheck source=tests/windows/wine_session.sh
source "$here/wine_session.sh"

work=$(mktemp -d /tmp/orbidex-wine-desktop.XXXXXX)
art=${ORBIDEX_DESKTOP_ARTIFACTS:-$work/artifacts}
mkdir -p "$art"
printer_pid=""
orbidex_pid=""
failures=0
cleanup() {
  exec 7>&- 2>/dev/null || true
  [ -z "$orbidex_pid" ] || kill "$orbidex_pid" 2>/dev/null || true
  [ -z "$printer_pid" ] || { kill "$printer_pid" 2>/dev/null || true; wait "$printer_pid" 2>/dev/null || true; }
  wine_session_stop
  if [ $failures -eq 0 ] && [ -z "${ORBIDEX_DESKTOP_ARTIFACTS:-}" ]; then rm -rf "$work"; else
    echo "desktop (Wine): screenshots and logs in $art" >&2; fi
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
die() { fail "$*"; exit 1; }

# The printer in technical intervention with an owner, its control lines on descriptor 7.
link=$work/com5
printf '[printer]\nowner_cnpj=11.111.111/1111-11\n' >"$work/state.txt"
mkfifo "$work/control"
"$vprinter" --state "$work/state.txt" --mit on --link "$link" --no-announce \
  <"$work/control" >"$art/vprinter.log" 2>&1 &
printer_pid=$!
exec 7>"$work/control"
wait_for 20 test -e "$link" || die "the virtual printer did not start"
# The printer's COO, from its "status" line.
coo() {
  local before
  before=$(grep -c 'COO ' "$art/vprinter.log" || true)
  echo status >&7
  wait_for 10 bash -c "[ \$(grep -c 'COO ' '$art/vprinter.log') -gt $before ]" || return 1
  grep 'COO ' "$art/vprinter.log" | tail -1 | sed 's/.*COO \([0-9]*\).*/\1/'
}

started=$SECONDS
wine_session_start "$work" "$link" || die "no Wine session"
echo "Wine session ready in $((SECONDS - started)) s"

# A copy of the program as packaged, so its files are this run's.
bin=$WINEPREFIX/drive_c/Orbidex
while read -r f; do mkdir -p "$bin/$(dirname "$f")"; cp "$build/$f" "$bin/$f"; done <"$build/windows-files.txt"
(cd "$bin" && exec "$wine" orbidex.exe >"$art/orbidex.log" 2>&1) &
orbidex_pid=$!

main="PALVO KESTRA"
wait_for 60 has_window "$main" || die "the main window did not show: $(wmctrl -l)"
echo "ok: the main window shows ($((SECONDS - started)) s)"

# Detection: the window opens COM5 (a process other than the printer holds its device) and
# remembers it as the last port.
held() {
  local device pid fd
  device=$(readlink -f "$link")
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$pid" != "$printer_pid" ] || continue
    for fd in /proc/"$pid"/fd/*; do
      [ "$(readlink "$fd" 2>/dev/null)" = "$device" ] && return 0
    done
  done
  return 1
}
last_port() {
  "$wine" reg query 'HKCU\Software\KESTRA\VORNA\TR' /v UltimaPorta 2>/dev/null | tr -d '\r' |
    grep -q 'REG_DWORD[[:space:]]*0x5$'
}
wait_for 90 last_port || fail "UltimaPorta is not 5 in HKCU\\Software\\KESTRA\\VORNA\\TR after 90 s"
held || fail "the printer's device $(readlink -f "$link") is not held open by Wine"
[ $failures -ne 0 ] || echo "ok: the window found the printer on COM5 ($((SECONDS - started)) s)"

id=$(window_id "$main")
shot() { wait_for 10 bash -c "source '$here/wine_session.sh'; screenshot '$1' '$2' && painted '$1'"; }
shot "$art/main.png" "$id" || fail "the main window's screenshot is blank ($art/main.png)"
screenshot "$art/screen-main.png"

# By the keyboard: the main window's focus goes to "Fiscal", the console opens; its first
# button is "Leitura X".
before=$(coo) || die "the printer does not answer its control lines"
xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
xdotool key --clearmodifiers --delay 100 ${ORBIDEX_WINE_KEYS_MAIN:-Tab Tab Tab Tab Tab Tab space}
console="Vendas e Comprovantes"
wait_for 20 has_window "$console" ||
  die "the keys did not open the fiscal console: windows $(wmctrl -l | cut -c 20-)"
cid=$(window_id "$console")
shot "$art/console.png" "$cid" || fail "the console's screenshot is blank"
xdotool windowactivate --sync "$cid" >/dev/null 2>&1 || true
xdotool key --clearmodifiers --delay 100 ${ORBIDEX_WINE_KEYS_CONSOLE:-space}
report_done() { local now; now=$(coo) && [ "$now" -gt "$before" ]; }
if wait_for 60 report_done; then
  echo "ok: Leitura X by the keyboard: the printer's COO went from $before to $(coo)"
else
  fail "no Leitura X reached the printer (COO still $before)"
fi
screenshot "$art/screen-report.png"

# Closing: while the report still runs the window asks "Interromper e sair?"; "Não" keeps it
# running, and the window is closed again once the printer is idle. The process must end and
# leave nothing of Orbidex behind.
ended() { ! kill -0 "$orbidex_pid" 2>/dev/null; }
asked=0
close_when_idle() {
  local question
  question=$(window_id "Aviso")
  if [ -n "$question" ]; then
    asked=$((asked + 1))
    [ $asked -gt 1 ] || screenshot "$art/screen-question.png"
    xdotool windowactivate --sync "$question" key --clearmodifiers alt+n >/dev/null 2>&1 || true
  elif has_window "$main"; then
    wmctrl -c "$main" 2>/dev/null || true
  fi
  wait_for 3 ended
}
if wait_for 90 close_when_idle; then
  orbidex_pid=""
  left=$(wine_session_processes)
  [ -z "$left" ] || fail "processes left after closing: $left"
  [ $failures -ne 0 ] || echo "ok: closing the window ends orbidex.exe (asked $asked time(s) while the report ran)"
else
  screenshot "$art/screen-closing.png"
  fail "orbidex.exe still runs 90 s after its window was closed: $(wmctrl -l | cut -c 20-)"
fi
echo "Desktop under Wine: $((SECONDS - started)) s, $failures failure(s)"
[ $failures -eq 0 ]
