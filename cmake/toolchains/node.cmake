# lifetimes_find_node(<minimum major version> <variable>): finds node as
# LIFETIMES_NODE, its version as LIFETIMES_NODE_VERSION, and sets <variable>
# to why it cannot serve (not found, or older than the minimum), naming the
# version needed and where to get one; to "" where it can. Included by the
# WebAssembly toolchain files, whose programs run under node, and by the
# page's build.
function(lifetimes_find_node minimum variable)
    find_program(LIFETIMES_NODE node)
    set(where "Debian package nodejs: 18 in Debian 12, 20 in Debian 13; or NodeSource's packages, https://github.com/nodesource/distributions, or https://nodejs.org")
    set(problem "")
    set(version "")
    if(NOT LIFETIMES_NODE OR NOT EXISTS "${LIFETIMES_NODE}")
        set(problem "node ${minimum} or later was not found (${where})")
    else()
        execute_process(COMMAND ${LIFETIMES_NODE} --version OUTPUT_VARIABLE version
            RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE TIMEOUT 30)
        string(REGEX REPLACE "^v" "" version "${version}")
        if(NOT status EQUAL 0 OR NOT version MATCHES "^[0-9]+\\.")
            set(problem "${LIFETIMES_NODE} --version failed (${status}), so it is no node to use")
        elseif(version VERSION_LESS ${minimum})
            set(problem "${LIFETIMES_NODE} is node ${version}, and node ${minimum} or later is needed (${where})")
        endif()
    endif()
    set(LIFETIMES_NODE_VERSION "${version}" PARENT_SCOPE)
    set(${variable} "${problem}" PARENT_SCOPE)
endfunction()
