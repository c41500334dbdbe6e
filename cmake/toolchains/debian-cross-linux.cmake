# Shared by the Linux toolchain files beside it: builds with Debian's cross
# compiler for the GNU triple LIFETIMES_TRIPLE (package g++-TRIPLE) and runs
# the result under qemu's user mode (package qemu-user) as LIFETIMES_QEMU. The
# emulator looks for the target's own libraries in the cross compiler's
# folder, which a dynamically linked build needs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${LIFETIMES_PROCESSOR})
set(CMAKE_CXX_COMPILER ${LIFETIMES_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${LIFETIMES_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${LIFETIMES_QEMU} -L /usr/${LIFETIMES_TRIPLE})
