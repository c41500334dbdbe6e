# Configures and builds the project in Debug, without its tests, into
# BUILD_DIR, with the generator GENERATOR (and MAKE_PROGRAM) and the compiler
# CXX_COMPILER: the programs tools/trace is tested on.
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
        -D CMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -D CMAKE_CXX_COMPILER=${CXX_COMPILER}
        -D CMAKE_BUILD_TYPE=Debug -D LIFETIMES_BUILD_TESTS=OFF
    RESULT_VARIABLE result TIMEOUT 300)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring the debug build in ${BUILD_DIR} failed: ${result}")
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --config Debug --parallel 4
    RESULT_VARIABLE result TIMEOUT 600)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "building the debug build in ${BUILD_DIR} failed: ${result}")
endif()
