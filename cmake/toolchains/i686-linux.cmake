# Linux on 32-bit x86 (Debian packages g++-i686-linux-gnu and qemu-user).
# Use: cmake --toolchain cmake/toolchains/i686-linux.cmake -S . -B build-i686-linux
set(LIFETIMES_PROCESSOR i686)
set(LIFETIMES_TRIPLE i686-linux-gnu)
set(LIFETIMES_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
