include(GoogleTest)

# qev_area_library(NAME DEPS...): a static library of every .cpp/.c below the
# calling folder, with the source root on the include path.
function(qev_area_library name)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    if(NOT sources)
        message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: the library ${name} has no sources")
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/libCore/classes)
    target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# qev_gtest(NAME LABEL SOURCES... LIBS ...): a GoogleTest binary registered with CTest.
function(qev_gtest name label)
    cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    gtest_discover_tests(${name} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
endfunction()

# qev_lua_test(NAME [SERVE ROOT] [RULES FILE] [LABELS ...] [PROPERTIES ...] COMMAND ...):
# a Lua test run through tests/lua/run.sh (the checks of tests/lua/testing.lua,
# and a test HTTP server when SERVE is given), in the calling folder. It passes
# on "all N checks passed" and fails on a "not ok" line, a runner's own error
# or a script error.
function(qev_lua_test name)
    cmake_parse_arguments(arg "" "SERVE;RULES" "LABELS;PROPERTIES;COMMAND" ${ARGN})
    set(serve)
    if(arg_SERVE)
        list(APPEND serve --serve ${arg_SERVE})
    endif()
    if(arg_RULES)
        list(APPEND serve --rules ${arg_RULES})
    endif()
    set(arg_LABELS_SUFFIX)
    foreach(label IN LISTS arg_LABELS)
        string(APPEND arg_LABELS_SUFFIX ";${label}")
    endforeach()
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/lua/run.sh ${serve} ${arg_COMMAND}
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${name} PROPERTIES
        PASS_REGULAR_EXPRESSION "all [0-9]+ checks passed"
        FAIL_REGULAR_EXPRESSION "not ok |qevrun: |LUA ERROR"
        LABELS "lua${arg_LABELS_SUFFIX}" ${arg_PROPERTIES})
endfunction()
