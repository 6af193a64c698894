#!/usr/bin/env bash
# What a Windows program of the tools holds for the system that starts it:
#  - the libraries it imports are all known DLLs. Windows resolves a program's imports before
#    its first instruction runs, and looks for any other library in the program's own folder
#    first ("Dynamic-Link Library Search Order" in Microsoft's documentation): a file of that
#    name put beside the tools would run with their rights before they could refuse anything.
#    A known DLL (registry key HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs)
#    comes from the system's own copy alone, with the known DLLs it needs in turn. The list
#    below is that key's on Windows 10 and 11.
#  - its manifest: asInvoker, longPathAware and the supported Windows versions.
#   tests/app/windows_programs_test.sh <objdump> <program.exe>...
set -uo pipefail

known=" advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll
gdiplus.dll imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll
ole32.dll oleaut32.dll psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll
shlwapi.dll user32.dll wldap32.dll ws2_32.dll "
known=${known//$'\n'/ }

manifest=(
    '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'
    '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>'
    '<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>'
    '<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>'
    '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'
)

objdump=$1
shift
failures=0
for program in "$@"; do
    imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
    if [[ -z $imports ]]; then
        echo "FAILED: $program: no imports read"
        failures=$((failures + 1))
    fi
    for dll in $imports; do
        if [[ $known != *" $dll "* ]]; then
            echo "FAILED: $program imports $dll, which is no known DLL"
            failures=$((failures + 1))
        fi
    done
    for line in "${manifest[@]}"; do
        if ! grep -qaF "$line" "$program"; then
            echo "FAILED: $program: its manifest lacks $line"
            failures=$((failures + 1))
        fi
    done
done
[[ $failures -eq 0 ]] && echo "every program imports known DLLs alone and carries the manifest"
[[ $failures -eq 0 ]]
