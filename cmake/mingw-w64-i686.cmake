# Cross build of the Windows tools for 32-bit x86 with mingw-w64 (cmake/mingw-w64.cmake): the
# build for a board maker's DLL that is 32-bit, which a 64-bit program cannot load.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(RXLOG_MINGW_TARGET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
