# The part every Linux cross toolchain file here shares; each sets CMAKE_SYSTEM_PROCESSOR,
# VARNOLT_CROSS_PREFIX (the GNU triplet of Debian's cross compiler) and VARNOLT_QEMU_NAME, then
# includes this file.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${VARNOLT_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${VARNOLT_CROSS_PREFIX}-g++)
# The link-time optimisation needs the archiver and index of the same compiler (its LTO plugin).
set(CMAKE_AR ${VARNOLT_CROSS_PREFIX}-gcc-ar CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${VARNOLT_CROSS_PREFIX}-gcc-ranlib CACHE FILEPATH "archive index")
set(CMAKE_CXX_COMPILER_AR ${CMAKE_AR})
set(CMAKE_CXX_COMPILER_RANLIB ${CMAKE_RANLIB})
set(CMAKE_STRIP ${VARNOLT_CROSS_PREFIX}-strip CACHE FILEPATH "strip")

# The cross compiler's own libraries, and the target architecture's packages that dpkg installs
# beside the native ones (multiarch: "dpkg --add-architecture arm64" and libfathom-dev:arm64 give
# the Syzygy table library in /usr/lib/aarch64-linux-gnu and its header in /usr/include).
set(CMAKE_LIBRARY_ARCHITECTURE ${VARNOLT_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH /usr/${VARNOLT_CROSS_PREFIX} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The built program runs on the build machine under qemu (package qemu-user), with the target's
# libraries of the cross compiler.
find_program(VARNOLT_QEMU ${VARNOLT_QEMU_NAME})
if(VARNOLT_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARNOLT_QEMU} -L /usr/${VARNOLT_CROSS_PREFIX})
endif()
