# Sourced by scripts/test and scripts/run: a private Wine prefix, a virtual display when
# there is none, and one persistent wineserver so that each program starts in well under
# a second. `wine_env_stop` ends what `wine_env_start` started.
wine_env_start() {
  export WINEPREFIX="${PINNACOVE_WINEPREFIX:-$root/build/wine-prefix}"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # Builds that follow keep the machine's compiler cache and WebView2 SDK, not ones under the
  # test HOME.
  export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
  export PINNACOVE_WEBVIEW2_CACHE="${PINNACOVE_WEBVIEW2_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pinnacove/webview2}"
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
  wine_env_lock_prefix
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

# One session per prefix. Starting and stopping a session ends its wineserver, and with it every
# program of any other session on the same prefix: programs that were running end with nothing
# written (exit code 0 or a signal), programs starting at that moment end with exit code 1 and
# nothing written. A second session on the prefix therefore waits here until the first has
# ended. The lock is held by a small process that ends with the calling shell, so a session
# that dies without wine_env_stop releases it too, and no Wine process ever holds it.
wine_env_lock_prefix() {
  # The shell that started the session; read here, since a background command's own words are
  # expanded in the forked process.
  local lock="$WINEPREFIX.session-lock" owner="${BASHPID:-$$}" ready
  ready=$(mktemp -u "$WINEPREFIX.session-ready.XXXXXX")
  if ! flock -n "$lock" true; then
    echo "wine-env: another session is using $WINEPREFIX; waiting for it to end" >&2
  fi
  flock -o "$lock" sh -c 'echo $$ >"$1.tmp" && mv "$1.tmp" "$1" && exec tail --pid="$2" -f /dev/null' sh "$ready" "$owner" &
  local holder=$!
  while [ ! -e "$ready" ]; do
    kill -0 "$holder" 2>/dev/null || return 1
    sleep 0.1
  done
  # The waiting process under flock: when it ends, flock ends and the lock is free.
  _pinnacove_prefix_lock=$(cat "$ready")
  rm -f "$ready"
}

wine_env_stop() {
  wineserver -k 2>/dev/null || true
  if [ -n "${_pinnacove_prefix_lock:-}" ]; then
    kill "$_pinnacove_prefix_lock" 2>/dev/null || true
    _pinnacove_prefix_lock=
  fi
  if [ -n "${_pinnacove_xvfb:-}" ]; then
    kill "$_pinnacove_xvfb" 2>/dev/null || true
    wait "$_pinnacove_xvfb" 2>/dev/null || true
  fi
}
