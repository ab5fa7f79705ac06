#!/usr/bin/env bash
# Fast checks of the sources that need no build, each a counted check:
#   format       one check: every tracked C++ file under src/ and tests/ is as .clang-format says
#   layers test  the cases of tests/scripts/check_layers_test.sh
#   layers       one check: scripts/check-layers passes on this tree (the C++ includes of src/ and
#                the TypeScript imports of frontend/src/)
# Sourced by scripts/test, which provides `record <suite> <passed> <failed>` and `log`; run on its
# own (bash scripts/lib/source-checks.sh) it prints the same results and "N passed, N failed".

# The files the format check covers (tracked, and still there); the fixture trees keep their odd
# layout on purpose.
source_checks_cpp_files() {
  git -C "$root" ls-files -- \
    'src/*.c' 'src/*.cc' 'src/*.cpp' 'src/*.h' 'src/*.hpp' \
    'tests/*.c' 'tests/*.cc' 'tests/*.cpp' 'tests/*.h' 'tests/*.hpp' \
    ':(exclude)tests/scripts/fixtures/*' |
    while IFS= read -r f; do [ -f "$root/$f" ] && printf '%s\n' "$f"; done
}

source_check_format() {
  if ! command -v clang-format >/dev/null; then
    log "format: clang-format is not installed (scripts/setup installs it)"
    record "format" 0 1
    return
  fi
  local files out off
  if ! out=$(cd "$root" && clang-format --dump-config 2>&1 >/dev/null); then
    log "format: clang-format cannot read .clang-format:"
    head -20 <<<"$out" >&2
    record "format" 0 1
    return
  fi
  mapfile -t files < <(source_checks_cpp_files)
  if ((${#files[@]} == 0)); then
    log "format: no C++ files found"
    record "format" 0 1
    return
  fi
  # Each batch reports into a file of its own, so that parallel runs cannot mix their lines; a
  # violation reads "path:line:col: error: code should be clang-formatted".
  local reports status
  reports=$(mktemp -d)
  (cd "$root" && printf '%s\0' "${files[@]}" |
    xargs -0 -P "$(nproc)" -n 40 sh -c 'clang-format --dry-run -Werror "$@" 2>"$(mktemp -p "$0")"' "$reports")
  status=$?
  off=$(cat "$reports"/* | sed -nE 's/^([^ :][^:]*):[0-9]+:[0-9]+: error: .*/\1/p' | sort -u |
    grep -Fxf <(printf '%s\n' "${files[@]}"))
  if [ -z "$off" ] && [ "$status" -ne 0 ]; then
    log "format: clang-format failed (status $status):"
    cat "$reports"/* | head -20 >&2
    record "format" 0 1
  elif [ -z "$off" ]; then
    log "format: ${#files[@]} files formatted ($(clang-format --version | head -1))"
    record "format" 1 0
  else
    log "format: $(wc -l <<<"$off") of ${#files[@]} files are off format (clang-format -i FILE fixes one):"
    head -20 <<<"$off" | sed 's/^/  /' >&2
    record "format" 0 1
  fi
  rm -rf "$reports"
}

source_check_layers_test() {
  local out summary
  out=$("$root/tests/scripts/check_layers_test.sh" 2>&1)
  printf '%s\n' "$out" | grep -vE '^[0-9]+ passed, [0-9]+ failed$' >&2
  summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' <<<"$out" | tail -1)
  if [ -n "$summary" ]; then
    record "layers test" "${summary%% passed*}" "$(sed -E 's/.* ([0-9]+) failed/\1/' <<<"$summary")"
  else
    record "layers test" 0 1
  fi
}

source_check_layers() {
  if "$root/scripts/check-layers" "$root" >&2; then
    record "layers" 1 0
  else
    record "layers" 0 1
  fi
}

source_checks() {
  source_check_format
  source_check_layers_test
  source_check_layers
}

if [ "${BASH_SOURCE[0]}" == "$0" ]; then
  set -uo pipefail
  root=$(cd "$(dirname "$0")/../.." && pwd)
  passed=0
  failed=0
  log() { printf '[check] %s\n' "$*" >&2; }
  record() {
    passed=$((passed + $2))
    failed=$((failed + $3))
    log "$1: $2 passed, $3 failed"
  }
  source_checks
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
fi
