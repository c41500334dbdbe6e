# WebAssembly with the WASI system interface, built by clang 19 with Debian's
# wasm32 libraries (packages clang-19, lld-19, wasi-libc, libc++-19-dev-wasm32,
# libc++abi-19-dev-wasm32, libclang-rt-19-dev-wasm32) and run under node's
# node:wasi (package nodejs) by wasi-run.mjs beside this file.
# Use: cmake --toolchain cmake/toolchains/wasm32-wasi.cmake -S . -B build-wasm32-wasi
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_EXECUTABLE_SUFFIX_CXX .wasm)

# Debian keeps libc++ for wasm32 apart from wasi-libc's sysroot. Its libc++abi
# is built without exception support, so nothing here may throw: the
# experiments that do are left out of this build. wasi-libc has signal() only
# as an emulation, which the program's ignored SIGPIPE and SIGXFSZ need.
set(CMAKE_CXX_FLAGS_INIT
    "-fno-exceptions -nostdinc++ -isystem /usr/lib/llvm-19/include/wasm32-wasi/c++/v1 -D_WASI_EMULATED_SIGNAL")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L/usr/lib/llvm-19/lib/wasm32-wasi -lwasi-emulated-signal")

# Node 18 is the oldest whose node:wasi runs wasi-run.mjs.
include(${CMAKE_CURRENT_LIST_DIR}/node.cmake)
lifetimes_find_node(18 lifetimes_node_problem)
if(lifetimes_node_problem)
    message(FATAL_ERROR "wasm32-wasi.cmake: ${lifetimes_node_problem}")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${LIFETIMES_NODE} ${CMAKE_CURRENT_LIST_DIR}/wasi-run.mjs)

# What the process-level tests cannot answer here. Each of the program's
# fd_write calls becomes write calls of node's own, an empty one among them,
# so a trace of the system's writes to descriptor 1 is not the program's.
set(LIFETIMES_LINE_END LF)
set(LIFETIMES_UNTESTABLE
    "write-calls node's WASI turns each of the program's fd_write calls into write calls of its own, an empty one among them")
