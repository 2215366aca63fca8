# Cross build for 32-bit ARM Linux with hardware floating point, Debian's armhf, with its cross
# compiler (package g++-arm-linux-gnueabihf):
#   cmake -S . -B build-armhf --toolchain cmake/arm-linux-gnueabihf.cmake -DCMAKE_BUILD_TYPE=Release
# The program runs here under qemu-arm (package qemu-user): qemu-arm -L /usr/arm-linux-gnueabihf
# build-armhf/varnolt bench. With libfathom-dev:armhf installed it has the Syzygy tables.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(VARNOLT_CROSS_PREFIX arm-linux-gnueabihf)
set(VARNOLT_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
