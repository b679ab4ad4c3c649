#!/usr/bin/env bash
# Checks the Windows packages (scripts/package --windows --check runs it): the zip holds every
# file; the .msi installs them under Program Files\Orbidex in a private Wine prefix, its
# Start-menu shortcut starts the window, orbidexctl runs through PATH, and removing it leaves
# Program Files, the Start menu and PATH as they were.
#
#   tests/windows/package-check.sh ZIP MSI VERSION FILE_LIST
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 4 ] || { echo "uso: tests/windows/package-check.sh ZIP MSI VERSION FILE_LIST" >&2; exit 2; }
zip=$(realpath "$1") msi=$(realpath "$2") version=$3
mapfile -t files <"$4"
# shellcheck source=tests/windows/wine_session.sh
source "$here/wine_session.sh"
fail() { echo "scripts/package: $*" >&2; exit 1; }

name=$(basename "$zip" .zip)
listing=$(unzip -Z1 "$zip")
for f in "${files[@]}" LEIAME.txt COPYRIGHT.txt TERCEIROS.txt LGPL-3.txt; do
  grep -qx "$name/$f" <<<"$listing" || fail "zip: $f is missing"
done
for f in orbidex.exe orbidexctl.exe COPYRIGHT.txt LEIAME.txt qwindows.dll qtbase_pt_BR.qm libstdc++-6.dll; do
  msiinfo export "$msi" File | cut -f3 | grep -q "$f" || fail "msi: $f is not in its File table"
done

work=$(mktemp -d /tmp/orbidex-wine-package.XXXXXX)
trap 'wine_session_stop; rm -rf "$work"' EXIT
wine_session_start "$work" || fail "no Wine session"
drive=$WINEPREFIX/drive_c
# Program Files, the Start menus (the common one, the user's) and the installer's own cache
# (its folder, made by the first installation, stays).
state() {
  (cd "$drive" && { find "Program Files" "ProgramData/Microsoft/Windows/Start Menu" \
    users/*/AppData/Roaming/Microsoft/Windows/"Start Menu" windows/Installer 2>/dev/null || true; } |
    grep -vx 'windows/Installer' | sort)
}
state >"$work/before.txt"

"$wine" msiexec /i "$msi" /qn || fail "msi: installation failed"
installed="$drive/Program Files/Orbidex"
for f in "${files[@]}" LEIAME.txt COPYRIGHT.txt TERCEIROS.txt LGPL-3.txt; do
  [ -f "$installed/$f" ] || fail "msi: $f is not under Program Files\\Orbidex"
done
# The common Start menu on Windows (the package is per machine); Wine puts it in the user's.
shortcut=$(cd "$drive" && find "ProgramData/Microsoft/Windows/Start Menu" \
  users/*/AppData/Roaming/Microsoft/Windows/"Start Menu" -name 'Orbidex.lnk' | head -1)
[ -n "$shortcut" ] || fail "msi: no Start-menu shortcut \"Orbidex\""
echo "ok: installed under Program Files\\Orbidex, shortcut C:\\${shortcut//\//\\}"

# The shortcut, opened as Explorer opens it, starts the installed window.
"$wine" start "C:\\${shortcut//\//\\}" >/dev/null 2>&1 &
wait_for 60 has_window "PALVO KESTRA" || fail "the shortcut did not start the window"
ps -eo args | grep -qF 'C:\Program Files\Orbidex\orbidex.exe' ||
  fail "the window is not the installed orbidex.exe: $(ps -eo args | grep -i orbidex)"
id=$(window_id "PALVO KESTRA")
wait_for 10 bash -c "source '$here/wine_session.sh'; screenshot '$work/window.png' '$id' && painted '$work/window.png'" ||
  fail "the installed window painted nothing"
wmctrl -c "PALVO KESTRA"
wait_for 30 no_orbidex || fail "orbidex.exe still runs after its window closed"
echo "ok: the shortcut starts the installed window, closing it ends it"

# A new console takes the PATH the installer wrote.
"$wineserver" -k 2>/dev/null || true
shown=$(cd "$work" && "$wine" cmd /c "orbidexctl --version" | tr -d '\r')
[ "$shown" = "orbidexctl $version" ] || fail "msi: orbidexctl on PATH gave \"$shown\""
echo "ok: orbidexctl on PATH"

"$wine" msiexec /x "$msi" /qn || fail "msi: removal failed"
state >"$work/after.txt"
diff -u "$work/before.txt" "$work/after.txt" >"$work/left.txt" ||
  fail "msi: removal left (+) or took (-) files:
$(grep '^[-+][^-+]' "$work/left.txt")"
path=$("$wine" reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v PATH)
! grep -q 'Orbidex' <<<"$path" || fail "msi: PATH keeps Orbidex after removal"
echo "Windows packages checked: $zip, $msi"
