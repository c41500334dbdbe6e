# Linux on x86-64 with clang 19 and LLVM's C++ library, libc++ (Debian
# packages clang-19, libc++-19-dev and libc++abi-19-dev), in place of GCC's.
# Use: cmake --toolchain cmake/toolchains/x86_64-linux-libc++.cmake -S . -B build-libc++
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_CXX_FLAGS_INIT -stdlib=libc++)
set(CMAKE_EXE_LINKER_FLAGS_INIT -stdlib=libc++)
