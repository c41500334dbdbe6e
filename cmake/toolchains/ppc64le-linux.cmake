# Linux on 64-bit POWER, little-endian (Debian packages g++-powerpc64le-linux-gnu and qemu-user).
# Use: cmake --toolchain cmake/toolchains/ppc64le-linux.cmake -S . -B build-ppc64le-linux
set(LIFETIMES_PROCESSOR ppc64le)
set(LIFETIMES_TRIPLE powerpc64le-linux-gnu)
set(LIFETIMES_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
