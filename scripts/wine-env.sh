# Sourced by the scripts that run Windows programs: a private wine prefix under
# the build folder, a persistent wineserver and a virtual display.
#   . scripts/wine-env.sh <build-dir>; ...; wine_env_stop
_wine_build="${1:?build folder}"
export WINEPREFIX="$(cd "$_wine_build" && pwd)/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINE64=/usr/lib/wine/wine64
mkdir -p "$WINEPREFIX"

wine_env_start() {
  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    for n in $(seq 99 -1 80); do
      if [ ! -e "/tmp/.X11-unix/X$n" ]; then
        Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
        _wine_xvfb_pid=$!
        export DISPLAY=":$n"
        break
      fi
    done
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  /usr/lib/wine/wineserver -p 2>/dev/null || true
  "$WINE64" wineboot -u >/dev/null 2>&1 </dev/null
  # Segoe UI is not in the prefix: its stand-in is a host font that has the
  # symbols of the navigation texts (wine's own fallback shows them as boxes).
  if [ ! -f "$WINEPREFIX/.twk-fontlink" ]; then
    "$WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "Segoe UI" \
      /t REG_MULTI_SZ /d 'DejaVuSansCondensed.ttf,DejaVu Sans Condensed' /f >/dev/null 2>&1 </dev/null &&
      touch "$WINEPREFIX/.twk-fontlink"
  fi
  # Our stand-in replaces wine's PowerShell, which never answers the USB query.
  if [ -f "$_wine_build/twk_standin_powershell.exe" ]; then
    local ps="$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0"
    mkdir -p "$ps" && cp -f "$_wine_build/twk_standin_powershell.exe" "$ps/powershell.exe"
  fi
}

wine_env_stop() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "${_wine_xvfb_pid:-}" ] && kill "$_wine_xvfb_pid" 2>/dev/null
  unset _wine_xvfb_pid
  return 0
}
