# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model, g++-mingw-w64-x86-64-posix): used for Qt itself and for the game.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORVANI_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MORVANI_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVANI_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVANI_MINGW_TRIPLET}-windres)

# Libraries and headers only from the MinGW tree and the prefixes named by
# the build (Qt for Windows); programs (Qt's host tools) from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MORVANI_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The program is one file: the C and C++ run times and the thread library
# linked in, so it needs no MinGW DLL next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Qt for Windows as tools/windows/build-qt.sh makes it (the windows preset
# names its folder): looked up inside its own prefix, not the MinGW tree.
if(MORVANI_QT_WINDOWS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${MORVANI_QT_WINDOWS})
  list(APPEND CMAKE_PREFIX_PATH ${MORVANI_QT_WINDOWS})
endif()
