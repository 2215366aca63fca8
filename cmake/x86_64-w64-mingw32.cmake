# Cross build for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix):
#   packaging/fathom-mingw.sh        (the Syzygy table library, once)
#   cmake -S . -B build-windows --toolchain cmake/x86_64-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release
# The posix flavour of the compiler is the one with std::thread. The program is linked statically
# (libstdc++, libgcc and winpthread), so varnolt.exe runs on a Windows machine without MinGW.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VARNOLT_CROSS_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARNOLT_CROSS_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNOLT_CROSS_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNOLT_CROSS_PREFIX}-windres)
set(CMAKE_STRIP ${VARNOLT_CROSS_PREFIX}-strip CACHE FILEPATH "strip")
# The link-time optimisation needs the archiver and index of the same compiler (its LTO plugin).
set(CMAKE_AR ${VARNOLT_CROSS_PREFIX}-gcc-ar-posix CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${VARNOLT_CROSS_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "archive index")
set(CMAKE_CXX_COMPILER_AR ${CMAKE_AR})
set(CMAKE_CXX_COMPILER_RANLIB ${CMAKE_RANLIB})

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_FIND_ROOT_PATH /usr/${VARNOLT_CROSS_PREFIX})
# The Syzygy table library, which Debian has no MinGW build of: packaging/fathom-mingw.sh compiles
# Debian's source of it into build-fathom-mingw/prefix, the folder named here (the default when it
# exists); without it the program is built without the tables.
set(VARNOLT_FATHOM_ROOT "" CACHE PATH "Prefix of Fathom built for MinGW (packaging/fathom-mingw.sh)")
if(NOT VARNOLT_FATHOM_ROOT AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../build-fathom-mingw/prefix/lib/libfathom.a)
  get_filename_component(VARNOLT_FATHOM_ROOT ${CMAKE_CURRENT_LIST_DIR}/../build-fathom-mingw/prefix ABSOLUTE)
endif()
if(VARNOLT_FATHOM_ROOT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VARNOLT_FATHOM_ROOT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The built program runs under wine on the build machine (package wine64), for example in tests.
find_program(VARNOLT_WINE wine)
if(VARNOLT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARNOLT_WINE})
endif()
