# Prints, each on a line of its own, every Debian package that the build, the
# tests and the checks need: those of the README's install command for
# Debian, then those of toolchains.cmake. .ci/run installs what of them is
# missing.
# Use: cmake -P checks/packages.cmake
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/read_toolchains.cmake)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../README.md readme_install
    REGEX "^\\| Debian, Ubuntu \\| `sudo apt-get install [^`]*` \\|$")
if(NOT readme_install MATCHES "`sudo apt-get install ([^`]*)`")
    message(FATAL_ERROR "README.md has no install command for Debian")
endif()
string(REPLACE " " ";" packages "${CMAKE_MATCH_1}")
list(APPEND packages ${LIFETIMES_PACKAGES})
list(REMOVE_DUPLICATES packages)
list(JOIN packages "\n" lines)
# message() writes to standard error, where it would mix with the errors.
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${lines}")
