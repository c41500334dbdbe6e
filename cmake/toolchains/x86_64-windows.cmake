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

# What the tests see of it: the C runtime ends each line of text with CR LF,
# and some checks cannot be answered under wine.
set(LIFETIMES_LINE_END CRLF)
set(LIFETIMES_UNTESTABLE
    "terminal wine draws on a terminal with control sequences of its own"
    "write-calls wine writes standard output through a descriptor of its own, so a trace of the writes to descriptor 1 sees none"
    "file-size-limit Windows has no file-size limit, and wine leaves SIGXFSZ at its default"
    "long-argument an argument of 100,000 bytes is longer than a Windows command line may be"
    "empty-environment wine cannot start in an empty environment"
    "non-blocking-output wine waits for room in a full non-blocking pipe rather than failing the write")
