# Cross build for 64-bit ARM Linux with Debian's cross compiler (package g++-aarch64-linux-gnu):
#   cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release
# The program links the ARM C and C++ libraries dynamically, as the amd64 build does its own, and is
# packaged for arm64 by "cpack -G DEB" in the build folder.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VARNOLT_CROSS_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${VARNOLT_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${VARNOLT_CROSS_PREFIX}-g++)
# The link-time optimisation needs the archiver and index of the same compiler (its LTO plugin).
set(CMAKE_AR ${VARNOLT_CROSS_PREFIX}-gcc-ar CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${VARNOLT_CROSS_PREFIX}-gcc-ranlib CACHE FILEPATH "archive index")
set(CMAKE_CXX_COMPILER_AR ${CMAKE_AR})
set(CMAKE_CXX_COMPILER_RANLIB ${CMAKE_RANLIB})
set(CMAKE_STRIP ${VARNOLT_CROSS_PREFIX}-strip CACHE FILEPATH "strip")

set(CMAKE_FIND_ROOT_PATH /usr/${VARNOLT_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The built program runs on the build machine under qemu (package qemu-user), with the ARM
# libraries of the cross compiler.
find_program(VARNOLT_QEMU qemu-aarch64)
if(VARNOLT_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARNOLT_QEMU} -L /usr/${VARNOLT_CROSS_PREFIX})
endif()
