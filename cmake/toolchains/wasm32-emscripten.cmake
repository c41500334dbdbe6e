# WebAssembly with emscripten's JavaScript runtime, built by em++ (package
# emscripten) and run under node (package nodejs). The program is a .js file
# that loads the .wasm beside it.
# Use: cmake --toolchain cmake/toolchains/wasm32-emscripten.cmake -S . -B build-wasm32-emscripten
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER em++)
set(CMAKE_EXECUTABLE_SUFFIX_CXX .js)
# CMake reads the size of a pointer from a program it compiles, which em++
# makes JavaScript of: wasm32's pointers have 4 bytes.
set(CMAKE_CXX_SIZEOF_DATA_PTR 4)
set(CMAKE_SIZEOF_VOID_P 4)

# Debian's em++ runs node scripts that need its acorn module, which lies
# outside node's default search path; the launchers carry the variable into
# the build, the environment into configure.
set(ENV{NODE_PATH} /usr/share/nodejs)
set(lifetimes_node_path ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_COMPILER_LAUNCHER ${lifetimes_node_path})
set(CMAKE_CXX_LINKER_LAUNCHER ${lifetimes_node_path})

# Exceptions are off in emscripten by default. And by default its runtime
# never exits: main's return would destroy main's objects, but no object with
# static storage duration, so a run would stop at "dtor of 6".
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sEXIT_RUNTIME=1")

# Its loader fails under the fetch of node 18 and later, which it takes for a
# browser's; Debian's em++ itself runs under Debian 12's node 18.
include(${CMAKE_CURRENT_LIST_DIR}/node.cmake)
lifetimes_find_node(18 lifetimes_node_problem)
if(lifetimes_node_problem)
    message(FATAL_ERROR "wasm32-emscripten.cmake: ${lifetimes_node_problem}")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${LIFETIMES_NODE} --no-experimental-fetch)

# What the process-level tests cannot answer here. Emscripten's runtime takes
# standard output for a terminal whatever it is, gathers it line by line in
# JavaScript and hands each line to node, which writes it its own way.
set(LIFETIMES_LINE_END LF)
set(LIFETIMES_UNTESTABLE
    "write-calls emscripten's runtime hands standard output to node line by line, and node writes each line on its own (to a terminal through a descriptor of its own)")
