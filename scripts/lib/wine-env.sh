# Sourced by scripts/test and scripts/run: a private Wine prefix, a virtual display when
# there is none, and one persistent wineserver so that each program starts in well under
# a second. `wine_env_stop` ends what `wine_env_start` started.
wine_env_start() {
  export WINEPREFIX="${PINNACOVE_WINEPREFIX:-$root/build/wine-prefix}"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # Builds that follow keep the machine's compiler cache, not one under the test HOME.
  export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
  # Wine's recycle bin is the XDG trash under HOME: keep tests out of the real one.
  export HOME="${PINNACOVE_WINE_HOME:-$root/build/wine-home}"
  mkdir -p "$HOME"
  if [ -z "${DISPLAY:-}" ]; then
    local display
    for display in $(seq 90 120); do
      [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
    done
    Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    _pinnacove_xvfb=$!
    export DISPLAY=":$display"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  fi
  mkdir -p "$WINEPREFIX"
  # Booting the prefix starts the programs of the Run key, and the launcher's own tests
  # register it there: drop that value first, or the boot starts a launcher that every
  # later start would hand over to.
  if [ -f "$WINEPREFIX/user.reg" ]; then
    wineserver -k 2>/dev/null || true
    sed -i '/^"Pinnacove"=/d' "$WINEPREFIX/user.reg"
  fi
  wineserver -p
  # wineboot -u creates or updates the prefix; detached, so its helpers don't hold our pipes.
  setsid wine wineboot -u </dev/null >/dev/null 2>&1 &
  local boot=$!
  wait "$boot" || true
}

wine_env_stop() {
  wineserver -k 2>/dev/null || true
  if [ -n "${_pinnacove_xvfb:-}" ]; then
    kill "$_pinnacove_xvfb" 2>/dev/null || true
    wait "$_pinnacove_xvfb" 2>/dev/null || true
  fi
}
