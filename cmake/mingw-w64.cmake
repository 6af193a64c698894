# The part of the Windows cross builds (mingw-w64 from Debian) that both processors share: static
# runtime, so the programs and our PCIAccessDll.dll need no MinGW DLLs beside them. Test programs
# run under Wine through scripts/wine.sh, which picks the Wine of the program's processor. The
# toolchain file of a processor sets CMAKE_SYSTEM_PROCESSOR and RXLOG_MINGW_TARGET, then
# includes this one.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${RXLOG_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RXLOG_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${RXLOG_MINGW_TARGET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RXLOG_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine.sh)
