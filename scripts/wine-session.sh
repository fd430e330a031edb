#!/usr/bin/env bash
# A private Wine session for the tests: its own prefix, Xvfb display and
# persistent wineserver, all under the session folder, stopped by process id.
#   wine-session.sh start [DIR]   boot a template prefix once, then start a
#                                 fresh copy of it (a restart of a running
#                                 session stops it first)
#   wine-session.sh stop  [DIR]   stop the server and the display
# PAVO_SCREEN sets the display's size (default 1024x768x24). A session folder
# without a template of its own starts from PAVO_TEMPLATE when given.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cmd=${1:-start}
session=${2:-${PAVO_WINE_DIR:-$here/../build/wine}}
mkdir -p "$session"
session=$(cd "$session" && pwd)

pin_env() {
  cat > "$session/env" <<ENV
export WINEPREFIX="$session/prefix" WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winebrowser.exe=d"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
export DISPLAY=":$(cat "$session/display")"
export PAVO_WINE_DIR="$session"
ENV
}

start_display() {
  if [ -f "$session/xvfb.pid" ] && kill -0 "$(cat "$session/xvfb.pid")" 2>/dev/null; then return; fi
  rm -f "$session/display"
  exec 3> "$session/display"
  Xvfb -displayfd 3 -screen 0 "${PAVO_SCREEN:-1024x768x24}" -nolisten tcp -noreset > "$session/xvfb.log" 2>&1 &
  echo $! > "$session/xvfb.pid"
  exec 3>&-
  for _ in $(seq 100); do [ -s "$session/display" ] && break; sleep 0.1; done
  [ -s "$session/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
}

# Wine links the user's Desktop, Documents and the like under drive_c/users
# to the host's home folder: a test's shortcut or uninstall would reach the
# host through them. Each link becomes a folder of the prefix's own; a prefix
# in which one is left is refused.
cut_from_home() {
  local users="$1/drive_c/users" link
  find "$users" -type l | while IFS= read -r link; do
    rm -f "$link" && mkdir -p "$link"
  done
  check_cut "$1"
}
check_cut() {
  local left
  left=$(find "$1/drive_c/users" -type l 2>/dev/null | head -5)
  [ -z "$left" ] && return
  echo "wine session: links out of the prefix $1 remain:" >&2
  echo "$left" | sed 's/^/  /' >&2
  return 1
}

# The template is booted once (about 7 s); every session starts from a copy.
# It is made anew when Wine's version or this recipe changes: .pavo-ready
# holds both.
template_id() {
  echo "$(. "$session/env"; wine --version 2>/dev/null) recipe $(declare -f make_template | sha1sum | cut -c1-12)"
}
make_template() {
  local id
  id=$(template_id)
  [ "$(cat "$session/template/.pavo-ready" 2>/dev/null)" = "$id" ] && return
  if [ -n "${PAVO_TEMPLATE:-}" ] && [ "$(cat "$PAVO_TEMPLATE/.pavo-ready" 2>/dev/null)" = "$id" ]; then
    rm -rf "$session/template"
    cp -a "$PAVO_TEMPLATE" "$session/template"
    return
  fi
  echo "wine session: making the template prefix ($id)"
  rm -rf "$session/template"
  (
    . "$session/env"
    export WINEPREFIX="$session/template"
    wineboot -i > "$session/wineboot.log" 2>&1
    cat > "$session/settings.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
[HKEY_CURRENT_USER\Software\Wine\DllOverrides]
"winemenubuilder.exe"=""
"winebrowser.exe"=""
"mscoree"=""
"mshtml"=""
[HKEY_LOCAL_MACHINE\Software\Wine\Drives]
"d:"="cdrom"
"a:"="floppy"
REG
    wine regedit /S "$session/settings.reg" </dev/null >/dev/null 2>&1
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    ln -sfn "$session/cd" "$WINEPREFIX/dosdevices/d:"
    wineserver -k || true
    wineserver -w || true
    cut_from_home "$WINEPREFIX"
  )
  echo "$id" > "$session/template/.pavo-ready"
}

stop_session() {
  if [ -f "$session/env" ] && [ -d "$session/prefix" ]; then
    (. "$session/env"; wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true)
  fi
  if [ -f "$session/xvfb.pid" ]; then
    kill "$(cat "$session/xvfb.pid")" 2>/dev/null || true
    rm -f "$session/xvfb.pid"
  fi
}

case "$cmd" in
  start)
    stop_session
    start_display
    pin_env
    mkdir -p "$session/cd"
    make_template
    rm -rf "$session/prefix"
    cp -a "$session/template" "$session/prefix"
    check_cut "$session/prefix"
    . "$session/env"
    # PAVO_DPI: the display's DPI for this session (read when the server starts).
    if [ -n "${PAVO_DPI:-}" ]; then
      wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$PAVO_DPI" /f </dev/null >/dev/null 2>&1
      wineserver -w
    fi
    # The persistent server must not hold the caller's output open.
    wineserver -p </dev/null >/dev/null 2>&1
    # Warm up with stdio on /dev/null: services started now must not hold ctest's pipes.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    # A prefix update at the first start would make the links anew.
    check_cut "$session/prefix" || { stop_session; exit 1; }
    if [ -f "$session/keeper.exe" ]; then
      wine "$session/keeper.exe" </dev/null >/dev/null 2>&1 &
    fi
    echo "wine session: $session (DISPLAY $DISPLAY)"
    ;;
  stop)
    stop_session
    ;;
  *)
    echo "usage: wine-session.sh start|stop [DIR]" >&2; exit 2 ;;
esac
