# Cross build for 64-bit ARM Linux with Debian's cross compiler (package g++-aarch64-linux-gnu):
#   cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release
# The program links the ARM C and C++ libraries dynamically, as the amd64 build does its own, and
# the Syzygy table library when Debian's arm64 one is installed (libfathom-dev:arm64, after
# "dpkg --add-architecture arm64"). "cpack -G DEB" in the build folder packages it for arm64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VARNOLT_CROSS_PREFIX aarch64-linux-gnu)
set(VARNOLT_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
