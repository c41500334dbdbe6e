# Formats every C and C++ file that git tracks in SOURCE_DIR, in place, as
# .clang-format says: what the lint's clang-format check asks for. Run by the
# target format (cmake --build build --target format), with CLANG_FORMAT and
# GIT as configure found them.
foreach(tool IN ITEMS "CLANG_FORMAT clang-format" "GIT git")
    separate_arguments(tool UNIX_COMMAND "${tool}")
    list(GET tool 0 variable)
    list(GET tool 1 package)
    if(NOT ${variable} OR NOT EXISTS "${${variable}}")
        message(FATAL_ERROR "format needs ${package}, which was not found (Debian package ${package}): install it, then configure again")
    endif()
endforeach()
execute_process(COMMAND ${GIT} ls-files -- *.cpp *.hpp *.c *.h WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE files OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" files "${files}")
list(LENGTH files count)
message(STATUS "clang-format -i on ${count} files")
execute_process(COMMAND ${CLANG_FORMAT} -i ${files} WORKING_DIRECTORY ${SOURCE_DIR}
    COMMAND_ERROR_IS_FATAL ANY)
