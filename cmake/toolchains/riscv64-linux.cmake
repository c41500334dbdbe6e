# Linux on 64-bit RISC-V (Debian packages g++-riscv64-linux-gnu and qemu-user).
# Use: cmake --toolchain cmake/toolchains/riscv64-linux.cmake -S . -B build-riscv64-linux
set(LIFETIMES_PROCESSOR riscv64)
set(LIFETIMES_TRIPLE riscv64-linux-gnu)
set(LIFETIMES_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
