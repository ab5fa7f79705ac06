# Sourced by the build-and-run scripts: builds a fuzz target one source at a time, through the
# compiler cache when there is one and a few at a time, so that a rebuild compiles only what
# changed and a clean clone reuses what an earlier checkout compiled.
#
#   fuzz_build <program> <compile flags...> -- <sources...> [-- <link flags...>]
#
# -fsanitize=fuzzer in the flags is given to the link only (compiling takes fuzzer-no-link);
# FUZZ_JOBS compiles at once (default 2: the four targets build side by side).
fuzz_build() {
  local program=$1
  shift
  local flags=() sources=() links=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do flags+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do sources+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  links=("$@")

  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(env "CCACHE_BASEDIR=$root" CCACHE_NOHASHDIR=true ccache)
  fi
  local compile=("${flags[@]//-fsanitize=fuzzer,/-fsanitize=fuzzer-no-link,}")
  local objects="$program.objects"
  mkdir -p "$objects"
  local jobs=${FUZZ_JOBS:-2} running=() objs=() status=0 src obj name
  for src in "${sources[@]}"; do
    name=${src#"$root"/}
    obj="$objects/${name//\//_}.o"
    objs+=("$obj")
    "${launcher[@]}" clang++-14 "${compile[@]}" -c "$src" -o "$obj" &
    running+=($!)
    if [ "${#running[@]}" -ge "$jobs" ]; then
      wait "${running[0]}" || status=1
      running=("${running[@]:1}")
    fi
  done
  for src in "${running[@]}"; do wait "$src" || status=1; done
  [ "$status" -eq 0 ] || return 1
  clang++-14 "${flags[@]}" "${objs[@]}" "${links[@]}" -o "$program"
}
