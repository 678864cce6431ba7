# Sourced by the scripts that run Windows programs: a private wine prefix under
# the build folder, a persistent wineserver and a virtual display.
#   . scripts/wine-env.sh <build-dir> [tests|desktop]; ...; wine_env_stop
# The tests' prefix (build/<name>/wineprefix, the default) keeps the Windows
# user's folders inside itself, so nothing a test saves reaches the caller's
# home. The desktop prefix (build/<name>/wineprefix-desktop, scripts/run-desktop)
# is a person's: wine's links put their reports into their own Documents.
_wine_build="${1:?build folder}"
_wine_scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
_wine_kind="${2:-tests}"
case "$_wine_kind" in
  tests) export WINEPREFIX="$(cd "$_wine_build" && pwd)/wineprefix" ;;
  desktop) export WINEPREFIX="$(cd "$_wine_build" && pwd)/wineprefix-desktop" ;;
  *) echo "wine-env: unknown prefix \"$_wine_kind\": tests or desktop" >&2; return 2 ;;
esac
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;netsh.exe=n"  # our netsh, not wine's own
export WINE64=/usr/lib/wine/wine64
mkdir -p "$WINEPREFIX"

# Starts a virtual display of a known size; the layout tests need a screen
# wider than their 1264-pixel client, which a caller's display may not be.
_wine_own_display() {
  local n
  for n in $(seq 99 -1 60); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    _wine_xvfb_pid=$!
    export DISPLAY=":$n"
    # The size tells our server from another one already answering there.
    # xdpyinfo's whole answer first: a grep that stops at the match would end
    # xdpyinfo with SIGPIPE, and under pipefail refuse a good display.
    local info
    for _ in $(seq 50); do
      info="$(xdpyinfo 2>/dev/null || true)"
      grep -q 'dimensions: *1600x1000 ' <<<"$info" && return 0
      kill -0 "$_wine_xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$_wine_xvfb_pid" 2>/dev/null
    unset _wine_xvfb_pid
  done
  echo "wine-env: no virtual display could be started" >&2
  return 1
}

# Wine links the user's Documents, Desktop, Downloads, Music, Pictures,
# Videos and Templates to the host's home; in the tests' prefix each becomes a
# folder of its own (a prefix update can put the links back: checked every start).
_wine_private_user_folders() {
  local user entry bad=0
  for user in "$WINEPREFIX/drive_c/users/"*/; do
    for entry in "$user"*; do
      [ -L "$entry" ] || continue
      rm -f -- "$entry" && mkdir -p -- "$entry"
    done
    for entry in "$user"*; do
      if [ -L "$entry" ]; then
        echo "wine-env: $entry is still a link to $(readlink -- "$entry")" >&2
        bad=1
      fi
    done
  done
  return "$bad"
}

# The report printer's browser in the prefix: our bridge to the host's
# Chromium, where the printer looks for Chrome.
_wine_install_browser() {
  local bridge="$_wine_build/twk_chromium_bridge.exe"
  local app="$WINEPREFIX/drive_c/Program Files/Google/Chrome/Application"
  [ -f "$bridge" ] || return 0
  mkdir -p "$app" && cp -f "$bridge" "$app/chrome.exe"
}

# Our virtual display has no window manager. Wine lets a window manager
# manage the windows it would decorate, and when such a window goes (a closed
# message box) the closing thread waits up to 2 s for the manager's answer
# ("wait_for_withdrawn_state ... wait timed out"): on our display nobody
# manages windows. On a person's display the manager does.
_wine_window_management() {
  local want=Y current
  [ "$1" = 1 ] && want=N
  current="$(cat "$WINEPREFIX/.twk-managed" 2>/dev/null || true)"
  [ "$current" = "$want" ] && return 0
  "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d "$want" /f >/dev/null 2>&1 </dev/null &&
    echo "$want" >"$WINEPREFIX/.twk-managed"
}

# wine_env_start [--own-display]: without the option a working display the
# caller already has is used (a person running the program sees it there).
wine_env_start() {
  local own=0
  if [ "${1:-}" = "--own-display" ] || [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    _wine_own_display || return 1
    own=1
  fi
  /usr/lib/wine/wineserver -p 2>/dev/null || true
  "$WINE64" wineboot -u >/dev/null 2>&1 </dev/null
  _wine_window_management "$own"
  if [ "$_wine_kind" = tests ]; then
    _wine_private_user_folders || return 1
  fi
  _wine_install_browser
  _wine_ui_fonts

  # Our stand-in replaces wine's PowerShell, which never answers the USB query.
  if [ -f "$_wine_build/twk_standin_powershell.exe" ]; then
    local ps="$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0"
    mkdir -p "$ps" && cp -f "$_wine_build/twk_standin_powershell.exe" "$ps/powershell.exe"
  fi
  # ... and our netsh answers the Wi-Fi network query.
  if [ -f "$_wine_build/twk_standin_netsh.exe" ]; then
    cp -f "$_wine_build/twk_standin_netsh.exe" "$WINEPREFIX/drive_c/windows/system32/netsh.exe"
  fi
}

# Segoe UI is not in the prefix: its stand-in is "Tarnwick Sans", made from
# Debian's DejaVu Sans Condensed and Symbola so that one face holds every
# character the program draws (scripts/make-ui-fonts). A font link on a face
# the prefix lacks makes that face its first link. Both prefixes get it.
_wine_ui_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" marker="$WINEPREFIX/.twk-ui-fonts-1"
  _wine_caption_font "$fonts"
  [ -f "$marker" ] && [ -f "$fonts/TarnwickSans.ttf" ] && [ -f "$fonts/TarnwickSans-Bold.ttf" ] && return 0
  mkdir -p "$fonts" && "$_wine_scripts/make-ui-fonts" "$fonts" || {
    echo "wine-env: the prefix's interface fonts could not be made (scripts/setup-deps installs what they need)" >&2
    return 1
  }
  "$WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "Segoe UI" \
    /t REG_MULTI_SZ /d 'TarnwickSans.ttf,Tarnwick Sans' /f >/dev/null 2>&1 </dev/null && touch "$marker"
}

# Where no window manager draws the frames, wine draws the title bar's buttons
# itself, in Marlett, whose letters are the symbols (0 minimize, 1 maximize,
# r close): a prefix without the font shows the letters. Wine does not find
# the copy Debian's fonts-wine ships; the prefix gets its own.
_wine_caption_font() {
  local fonts="$1" marlett=/usr/share/wine/fonts/marlett.ttf
  [ -f "$fonts/marlett.ttf" ] && return 0
  # Without it the buttons only look wrong: say so, and go on.
  [ -f "$marlett" ] || {
    echo "wine-env: $marlett is missing: the title bar's buttons show letters (scripts/setup-deps installs fonts-wine)" >&2
    return 0
  }
  mkdir -p "$fonts" && cp -f "$marlett" "$fonts/marlett.ttf" &&
    "$WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v "Marlett (TrueType)" \
      /t REG_SZ /d marlett.ttf /f >/dev/null 2>&1 </dev/null || true
}

wine_env_stop() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "${_wine_xvfb_pid:-}" ] && kill "$_wine_xvfb_pid" 2>/dev/null
  unset _wine_xvfb_pid
  return 0
}
