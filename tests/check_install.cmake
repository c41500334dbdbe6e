# Installs the tested build into a fresh prefix and checks that the program
# and its manual page are there: BUILD_DIR, or the build that
# LIFETIMES_TESTED_BUILD names, as the other tests read it, into a prefix of
# that build's own folder, since builds that share these tests run them side
# by side. The program's file name is the one its commands/lifetimes ends
# with; BINDIR and MANPAGE are the places below the prefix.
if(NOT "$ENV{LIFETIMES_TESTED_BUILD}" STREQUAL "")
    set(BUILD_DIR "$ENV{LIFETIMES_TESTED_BUILD}")
endif()
set(prefix "${BUILD_DIR}/install-check")
file(STRINGS "${BUILD_DIR}/commands/lifetimes" command)
list(GET command -1 program)
get_filename_component(program "${program}" NAME)

file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
    OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed: ${status}")
endif()
foreach(path IN ITEMS "${BINDIR}/${program}" "${MANPAGE}")
    if(NOT EXISTS "${prefix}/${path}")
        message(FATAL_ERROR "not installed from ${BUILD_DIR}: ${path}")
    endif()
endforeach()
