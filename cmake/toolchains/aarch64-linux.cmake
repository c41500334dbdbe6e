# Linux on 64-bit ARM (Debian packages g++-aarch64-linux-gnu and qemu-user).
# Use: cmake --toolchain cmake/toolchains/aarch64-linux.cmake -S . -B build-aarch64-linux
set(LIFETIMES_PROCESSOR aarch64)
set(LIFETIMES_TRIPLE aarch64-linux-gnu)
set(LIFETIMES_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
