# Cross-builds the command line and the core for 64-bit Windows with
# Debian's MinGW-w64 (package g++-mingw-w64-x86-64). The posix thread model
# gives std::thread and std::mutex; the runtime libraries are linked
# statically, so the .exe needs no DLL besides the system's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZAZODUR_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZAZODUR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZAZODUR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZAZODUR_MINGW_PREFIX}-windres)

# Libraries and headers of the target only; programs (msgfmt) of the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZAZODUR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Test programs run through Wine on the build machine; wine-run.sh starts
# them again when Wine fails to start them at all.
find_program(ZAZODUR_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ZAZODUR_WINE64)
  get_filename_component(CMAKE_CROSSCOMPILING_EMULATOR
                         ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ABSOLUTE)
endif()
