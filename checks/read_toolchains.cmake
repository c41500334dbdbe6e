# Reads toolchains.cmake into lists, for whoever includes this file:
#   LIFETIMES_COMPILERS, LIFETIMES_PLATFORMS, LIFETIMES_TOOLS: the names, in
#   the list's order;
#   LIFETIMES_PROGRAMS: every program a row needs, each once;
#   LIFETIMES_PACKAGES: every package that .ci/run installs, each once;
# and for each name <n>: lifetimes_<n>_PACKAGES; for a compiler
# lifetimes_<n>_SANITIZE, lifetimes_<n>_CXX26 and lifetimes_<n>_TRACER (true
# or false); for a
# platform lifetimes_<n>_TARGET, _TOOLCHAIN, _NEEDS, _OPTIONS,
# _COMPILER_PACKAGE and _COST; for the page lifetimes_page_NEEDS and _PACKAGES.

set(LIFETIMES_COMPILERS "")
set(LIFETIMES_PLATFORMS "")
set(LIFETIMES_TOOLS "")
set(LIFETIMES_PROGRAMS "")
set(LIFETIMES_PACKAGES "")

# The fields an entry may have; each entry starts with none of them.
set(lifetimes_fields PACKAGES SANITIZE CXX26 TRACER TARGET TOOLCHAIN NEEDS OPTIONS COMPILER_PACKAGE COST UNLISTED)
macro(lifetimes_clear_entry)
    foreach(field IN LISTS lifetimes_fields)
        unset(entry_${field})
    endforeach()
endmacro()

macro(lifetimes_entry kind name)
    list(APPEND LIFETIMES_${kind} ${name})
    foreach(field IN LISTS lifetimes_fields)
        set(lifetimes_${name}_${field} "${entry_${field}}")
    endforeach()
    list(APPEND LIFETIMES_PROGRAMS ${entry_NEEDS})
    list(REMOVE_DUPLICATES LIFETIMES_PROGRAMS)
    if(NOT entry_UNLISTED)
        list(APPEND LIFETIMES_PACKAGES ${entry_PACKAGES})
        list(REMOVE_DUPLICATES LIFETIMES_PACKAGES)
    endif()
endmacro()

macro(lifetimes_compiler name)
    lifetimes_clear_entry()
    cmake_parse_arguments(entry "SANITIZE;CXX26;TRACER" "" "PACKAGES" ${ARGN})
    set(entry_NEEDS ${name})
    lifetimes_entry(COMPILERS ${name})
endmacro()

macro(lifetimes_platform name)
    lifetimes_clear_entry()
    cmake_parse_arguments(entry "" "TARGET;TOOLCHAIN;COMPILER_PACKAGE;COST" "NEEDS;PACKAGES;OPTIONS" ${ARGN})
    foreach(field IN ITEMS TARGET TOOLCHAIN NEEDS PACKAGES)
        if(NOT entry_${field})
            message(FATAL_ERROR "toolchains.cmake: the platform ${name} has no ${field}")
        endif()
    endforeach()
    lifetimes_entry(PLATFORMS ${name})
endmacro()

macro(lifetimes_page)
    lifetimes_clear_entry()
    cmake_parse_arguments(entry "" "" "NEEDS;PACKAGES" ${ARGN})
    set(lifetimes_page_NEEDS ${entry_NEEDS})
    set(lifetimes_page_PACKAGES ${entry_PACKAGES})
    list(APPEND LIFETIMES_PROGRAMS ${entry_NEEDS})
    list(APPEND LIFETIMES_PACKAGES ${entry_PACKAGES})
    list(REMOVE_DUPLICATES LIFETIMES_PROGRAMS)
    list(REMOVE_DUPLICATES LIFETIMES_PACKAGES)
endmacro()

macro(lifetimes_tool name)
    lifetimes_clear_entry()
    cmake_parse_arguments(entry "UNLISTED" "" "PACKAGES" ${ARGN})
    set(entry_NEEDS ${name})
    lifetimes_entry(TOOLS ${name})
endmacro()

include(${CMAKE_CURRENT_LIST_DIR}/toolchains.cmake)
