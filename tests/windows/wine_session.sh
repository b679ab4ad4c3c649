# Sourced by the Windows tests: a private Wine prefix whose windows show on a private Xvfb
# display (1366x768) with openbox, and the clean-up of everything started here.
#
#   wine_session_start WORK_DIR [COM5_DEVICE]   sets WINEPREFIX, DISPLAY; wine, wineserver
#   wine_session_stop                           ends the prefix's processes and the display
#   wine_session_processes                      lists the prefix's Windows processes still up
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
wine_session_pids=()

wine_session_start() {
  local work=$1 com5=${2:-}
  local tool
  for tool in Xvfb openbox xdotool wmctrl import "$wine"; do
    command -v "$tool" >/dev/null || { echo "wine session: $tool is missing (scripts/deps installs it)" >&2; return 1; }
  done
  # winemenubuilder would write menu entries into the real home.
  export WINEPREFIX=$work/prefix WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  local displayfd display
  exec {displayfd}<> <(:)
  Xvfb -displayfd "$displayfd" -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  wine_session_pids+=($!)
  read -r -t 30 display <&"$displayfd" || { echo "wine session: Xvfb did not start" >&2; return 1; }
  exec {displayfd}>&-
  export DISPLAY=:$display
  local _
  for _ in $(seq 300); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  # A loaded display may refuse its first client: openbox then exits, and is started again.
  local attempt pid
  for attempt in 1 2 3; do
    openbox >>"$work/openbox.log" 2>&1 &
    pid=$!
    wine_session_pids+=($pid)
    for _ in $(seq 200); do
      wmctrl -m >/dev/null 2>&1 && break 2
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  done
  wmctrl -m >/dev/null 2>&1 || { echo "wine session: openbox did not start" >&2; return 1; }
  # The Wine server started with DISPLAY set: its windows show on this display.
  "$wine" wineboot -i >/dev/null 2>&1
  if [ -n "$com5" ]; then
    "$wine" reg add 'HKLM\Software\Wine\Ports' /v COM5 /d "$com5" /f >/dev/null 2>&1
    # The mount manager reads the ports when the prefix starts again.
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
  fi
}

wine_session_processes() {
  # Orbidex's processes in this prefix (Wine's own services are not ours): a Wine process
  # shows its Windows command line.
  local dir args
  for dir in /proc/[0-9]*; do
    args=$( { tr '\0' ' ' <"$dir/cmdline"; } 2>/dev/null) || continue
    grep -qiE 'orbidex(ctl)?\.exe' <<<"$args" || continue
    { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    echo "${dir#/proc/} $args"
  done
}

# True while a window titled TITLE shows.
has_window() { [ -n "$(window_id "$1")" ]; }
# True when no Orbidex process runs in the prefix.
no_orbidex() { [ -z "$(wine_session_processes)" ]; }

wine_session_stop() {
  [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && { "$wineserver" -k 2>/dev/null || true; }
  local pid
  for pid in "${wine_session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${wine_session_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  wine_session_pids=()
}

# Waits up to `seconds` for a command to succeed.
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# The X window id of the visible window titled TITLE (Qt adds " - Orbidex"), empty when there
# is none.
window_id() {
  xdotool search --onlyvisible --name "^$1( - Orbidex)?\$" 2>/dev/null | head -1
}

# screenshot FILE [WINDOW_ID]: the whole screen, or that window, as PNG.
screenshot() {
  import -window "${2:-root}" "$1" 2>/dev/null
}

# painted FILE: the picture has drawn content, not one flat colour (a window that never painted
# is black or plain): many colours, and not mostly black.
painted() {
  local colours mean
  colours=$(convert "$1" -format '%k' info:)
  mean=$(convert "$1" -colorspace Gray -format '%[fx:int(mean*255)]' info:)
  [ "$colours" -ge 16 ] && [ "$mean" -ge 40 ]
}
