#!/usr/bin/env bash
# The desktop test through the real window: a private session bus, Xvfb at 1366x768, openbox,
# the accessibility bus, a virtual printer and Orbidex; desktop_test.py drives the window through
# AT-SPI. Everything it starts is ended on the way out, whatever happened.
#
#   tests/desktop/run.sh BUILD_DIR [DRIVER ARGS...]
#
# BUILD_DIR holds orbidex and orbidex-vprinter. ORBIDEX_DESKTOP_TIMEOUT (seconds, default 420)
# bounds the whole run; ORBIDEX_DESKTOP_ARTIFACTS keeps the screenshots and logs in that folder.
# ORBIDEX_DESKTOP_DRIVER runs another driver in the same setting (scripts/screenshots does).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [DRIVER ARGS...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift

missing=()
for tool in Xvfb openbox wmctrl dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || missing+=("python3-pyatspi")
for program in orbidex orbidex-vprinter; do
  [ -x "$build/$program" ] || missing+=("$build/$program")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "desktop test: missing ${missing[*]} (scripts/deps installs the packages)" >&2
  exit 1
fi

if [ -z "${ORBIDEX_DESKTOP_INSIDE:-}" ]; then
  work=$(mktemp -d /tmp/orbidex-desktop.XXXXXX)
  artifacts=${ORBIDEX_DESKTOP_ARTIFACTS:-$work/artifacts}
  mkdir -p "$artifacts"
  status=0
  # The session bus and everything under it end with this one process group.
  ORBIDEX_DESKTOP_INSIDE=1 ORBIDEX_DESKTOP_WORK=$work ORBIDEX_DESKTOP_ARTIFACTS=$artifacts \
    timeout --kill-after=10 "${ORBIDEX_DESKTOP_TIMEOUT:-420}" \
    dbus-run-session -- "$0" "$build" "$@" || status=$?
  if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    echo "desktop test: FAILED: the whole run took longer than ${ORBIDEX_DESKTOP_TIMEOUT:-420} s" >&2
  fi
  if [ $status -ne 0 ]; then
    echo "desktop test: screenshots and logs kept in $artifacts" >&2
    [ -f "$artifacts/orbidex.log" ] && { echo "--- orbidex.log (last lines)"; tail -n 30 "$artifacts/orbidex.log"; } >&2
  fi
  # The run's folder goes, unless it holds the artifacts of a failed run.
  if [ $status -eq 0 ] || [ "$artifacts" != "$work/artifacts" ]; then
    rm -rf "$work"
  fi
  exit $status
fi

# ---- inside the private session bus
work=$ORBIDEX_DESKTOP_WORK
artifacts=$ORBIDEX_DESKTOP_ARTIFACTS
pids=()
cleanup() {
  local pid
  # The printers and Orbidex the driver started, should it have died first.
  if [ -f "$ORBIDEX_DESKTOP_PIDS" ]; then
    while read -r pid; do
      case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in
        "$work/bin/orbidex" | "$build/orbidex-vprinter") kill -9 "$pid" 2>/dev/null || true ;;
      esac
    done < "$ORBIDEX_DESKTOP_PIDS"
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
}
export ORBIDEX_DESKTOP_PIDS=$work/pids
trap cleanup EXIT

# Private folders: the settings, the application folder and the port announcements of this run.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

# Xvfb picks a free display and tells it through a descriptor.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1366x768x24 -nolisten tcp >"$artifacts/xvfb.log" 2>&1 &
pids+=($!)
display=
read -r -t 20 display <&"$displayfd" || { echo "desktop test: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display
# The display accepts clients once its socket is there; the window manager is up once it
# answers wmctrl.
for _ in $(seq 600); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
# On a loaded machine the display may refuse its first client: openbox then exits at once,
# and is started again.
for attempt in 1 2 3; do
  openbox >>"$artifacts/openbox.log" 2>&1 &
  openbox_pid=$!
  pids+=($openbox_pid)
  for _ in $(seq 200); do
    wmctrl -m >/dev/null 2>&1 && break 2
    kill -0 "$openbox_pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 1
done
wmctrl -m >/dev/null 2>&1 || { echo "desktop test: openbox did not start (see $artifacts/openbox.log)" >&2; exit 1; }
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$artifacts/at-spi.log" 2>&1 &
pids+=($!)

# A copy of orbidex, so its application folder (next to the executable) is this run's.
mkdir -p "$work/bin"
cp "$build/orbidex" "$work/bin/orbidex"

export ORBIDEX_DESKTOP_BIN=$work/bin ORBIDEX_DESKTOP_VPRINTER=$build/orbidex-vprinter
/usr/bin/python3 "${ORBIDEX_DESKTOP_DRIVER:-$here/desktop_test.py}" "$@" > >(tee "$artifacts/driver.log") 2>&1 &
driver=$!
pids+=($driver)
set +e
wait $driver
status=$?
set -e
exit $status
