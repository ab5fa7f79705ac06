#!/usr/bin/env bash
# Checks with objdump that our Everything64.dll exports exactly the SDK functions the program
# resolves (undecorated, nothing else), that the test variants lack just what they should, and
# that no file of the engine's own SDK sits in the repository.
# Usage: check_exports.sh <objdump> <dll> <dll without Reset> <dll without optional> <source tree>
set -euo pipefail
objdump=$1 full=$2 no_reset=$3 no_optional=$4 tree=$5

required="Everything_CleanUp Everything_GetLastError Everything_GetMajorVersion Everything_GetNumResults
Everything_GetResultFullPathNameW Everything_GetResultHighlightedFileNameW Everything_GetResultHighlightedPathW
Everything_GetTotResults Everything_IncRunCountFromFileNameW Everything_IsDBLoaded Everything_IsQueryReply
Everything_QueryW Everything_Reset Everything_SetMatchCase Everything_SetMatchPath Everything_SetMatchWholeWord
Everything_SetMax Everything_SetOffset Everything_SetRegex Everything_SetReplyID Everything_SetReplyWindow
Everything_SetRequestFlags Everything_SetSearchW Everything_SetSort"
optional="Everything_GetResultRunCount Everything_IsFileResult Everything_IsFolderResult"

exports() {
  "$objdump" -p "$1" | awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && NF == 0 {on=0} on {print $NF}' | sort
}
expect() {
  local dll=$1; shift
  local want got
  want=$(printf '%s\n' "$@" | sort)
  got=$(exports "$dll")
  if [[ "$want" != "$got" ]]; then
    echo "unexpected exports of $dll:"
    diff <(echo "$want") <(echo "$got") || true
    exit 1
  fi
  echo "ok: $dll ($(echo "$got" | wc -l) exports)"
}

# shellcheck disable=SC2086
expect "$full" $required $optional
# shellcheck disable=SC2086
expect "$no_reset" $(printf '%s\n' $required | grep -vx Everything_Reset) $optional
# shellcheck disable=SC2086
expect "$no_optional" $required

found=$(git -C "$tree" ls-files | grep -iE '(^|/)(everything\.h|everything_ipc\.h|everything\.c|everything(32|64)\.(lib|dll)|everything-sdk\.zip)$' || true)
if [[ -n "$found" ]]; then
  echo "files of the engine's SDK in the repository:"
  echo "$found"
  exit 1
fi
echo "ok: no engine SDK file in the repository"
