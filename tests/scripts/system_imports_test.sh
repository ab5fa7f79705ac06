#!/usr/bin/env bash
# Fails when a Windows program imports a DLL that is not part of Windows itself (a mingw
# runtime DLL, or a library that was meant to be linked statically).
#   system_imports_test.sh OBJDUMP PROGRAM...
set -euo pipefail
objdump=$1
shift
allowed=" kernel32.dll user32.dll gdi32.dll shell32.dll ole32.dll oleaut32.dll advapi32.dll comctl32.dll 
 comdlg32.dll shlwapi.dll dwmapi.dll uxtheme.dll ws2_32.dll mswsock.dll bcrypt.dll crypt32.dll normaliz.dll 
 secur32.dll winmm.dll msvcrt.dll imm32.dll version.dll rpcrt4.dll iphlpapi.dll propsys.dll ntdll.dll "
status=0
for program in "$@"; do
  while read -r dll; do
    lower=${dll,,}
    [[ $lower == api-ms-win-* || $allowed == *" $lower "* ]] && continue
    echo "$program imports $dll, which is not a Windows system DLL"
    status=1
  done < <("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
exit $status
