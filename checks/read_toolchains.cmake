# Reads toolchains.cmake into lists, for whoever includes this file:
#   LIFETIMES_COMPILERS, LIFETIMES_PLATFORMS, LIFETIMES_TOOLS: the names, in
#   the list's order;
#   LIFETIMES_PACKAGES: every package they need, each once;
# and for each name <n>: lifetimes_<n>_PACKAGES; for a compiler
# lifetimes_<n>_SANITIZE and lifetimes_<n>_CXX26 (true or false); for a
# platform lifetimes_<n>_TARGET, _TOOLCHAIN, _RUNNER and _OPTIONS.

set(LIFETIMES_COMPILERS "")
set(LIFETIMES_PLATFORMS "")
set(LIFETIMES_TOOLS "")
set(LIFETIMES_PACKAGES "")

macro(lifetimes_entry kind name)
    list(APPEND LIFETIMES_${kind} ${name})
    foreach(field IN ITEMS PACKAGES SANITIZE CXX26 TARGET TOOLCHAIN RUNNER OPTIONS)
        set(lifetimes_${name}_${field} "${entry_${field}}")
    endforeach()
    list(APPEND LIFETIMES_PACKAGES ${entry_PACKAGES})
    list(REMOVE_DUPLICATES LIFETIMES_PACKAGES)
endmacro()

macro(lifetimes_compiler name)
    cmake_parse_arguments(entry "SANITIZE;CXX26" "" "PACKAGES" ${ARGN})
    lifetimes_entry(COMPILERS ${name})
endmacro()

macro(lifetimes_platform name)
    cmake_parse_arguments(entry "" "TARGET;TOOLCHAIN;RUNNER" "PACKAGES;OPTIONS" ${ARGN})
    foreach(field IN ITEMS TARGET TOOLCHAIN RUNNER PACKAGES)
        if(NOT entry_${field})
            message(FATAL_ERROR "toolchains.cmake: the platform ${name} has no ${field}")
        endif()
    endforeach()
    lifetimes_entry(PLATFORMS ${name})
endmacro()

macro(lifetimes_tool name)
    cmake_parse_arguments(entry "" "" "PACKAGES" ${ARGN})
    lifetimes_entry(TOOLS ${name})
endmacro()

include(${CMAKE_CURRENT_LIST_DIR}/toolchains.cmake)
