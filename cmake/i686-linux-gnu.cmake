# Cross build for 32-bit x86 Linux with Debian's cross compiler (package g++-i686-linux-gnu):
#   cmake -S . -B build-i686 --toolchain cmake/i686-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release
# The program runs here under qemu-i386 (package qemu-user): qemu-i386 -L /usr/i686-linux-gnu
# build-i686/varnolt bench. With libfathom-dev:i386 installed it has the Syzygy tables.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VARNOLT_CROSS_PREFIX i686-linux-gnu)
set(VARNOLT_QEMU_NAME qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
