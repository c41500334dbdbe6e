# Linux on IBM Z (s390x), big-endian (Debian packages g++-s390x-linux-gnu and qemu-user).
# Use: cmake --toolchain cmake/toolchains/s390x-linux.cmake -S . -B build-s390x-linux
set(LIFETIMES_PROCESSOR s390x)
set(LIFETIMES_TRIPLE s390x-linux-gnu)
set(LIFETIMES_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
