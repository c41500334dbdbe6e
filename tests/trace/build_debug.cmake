# Configures and builds the project SOURCE_DIR in Debug, without its tests,
# into BUILD_DIR, with the generator GENERATOR (and MAKE_PROGRAM) and the
# compiler CXX_COMPILER, or the toolchain file TOOLCHAIN where it is given:
# the programs tools/trace is tested on; of them, only the targets TARGETS
# ("|" between them) where it is given.
if(TOOLCHAIN)
    set(compiler --toolchain ${TOOLCHAIN})
else()
    set(compiler -D CMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
        -D CMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} ${compiler}
        -D CMAKE_BUILD_TYPE=Debug -D LIFETIMES_BUILD_TESTS=OFF --no-warn-unused-cli
    RESULT_VARIABLE result TIMEOUT 300)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring the debug build in ${BUILD_DIR} failed: ${result}")
endif()
set(targets "")
if(TARGETS)
    string(REPLACE "|" ";" TARGETS "${TARGETS}")
    set(targets --target ${TARGETS})
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --config Debug --parallel 4 ${targets}
    RESULT_VARIABLE result TIMEOUT 600)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "building the debug build in ${BUILD_DIR} failed: ${result}")
endif()
