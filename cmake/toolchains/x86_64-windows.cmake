# Windows on x86-64, built with MinGW-w64 (Debian package g++-mingw-w64-x86-64)
# and run under wine (packages wine and wine64). The default static link puts
# the C++ and threads runtimes into the program, so that no DLL has to be found.
# Use: cmake --toolchain cmake/toolchains/x86_64-windows.cmake -S . -B build-x86_64-windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
