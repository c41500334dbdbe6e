# Linux on 32-bit ARM with hardware floating point (Debian packages g++-arm-linux-gnueabihf and qemu-user).
# Use: cmake --toolchain cmake/toolchains/armhf-linux.cmake -S . -B build-armhf-linux
set(LIFETIMES_PROCESSOR armv7l)
set(LIFETIMES_TRIPLE arm-linux-gnueabihf)
set(LIFETIMES_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
