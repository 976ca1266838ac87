# libFuzzer targets, compiled with clang apart from the main build (which may use
# another compiler), and run briefly under AddressSanitizer by ctest. Run longer
# by hand: build/fuzz/<name> -max_total_time=600 build/fuzz/corpus-<name> <seeds>
#
#   qev_fuzzer(NAME SOURCES file... [LIBS -lx...] [INCLUDES dir...] [FLAGS flag...])
# NAME.cpp beside the calling CMakeLists holds LLVMFuzzerTestOneInput; its seeds
# are corpus/NAME there.
# Without QEV_FUZZ or without clang, qev_fuzzer adds nothing.
include_guard(DIRECTORY)
find_program(QEV_CLANGXX NAMES clang++ clang++-14)
get_property(qev_fuzz_told GLOBAL PROPERTY QEV_FUZZ_TOLD)
if(QEV_FUZZ AND NOT QEV_CLANGXX AND NOT qev_fuzz_told)
    message(STATUS "clang++ not found: fuzz targets skipped")
    set_property(GLOBAL PROPERTY QEV_FUZZ_TOLD TRUE)
endif()

file(GLOB qev_fuzz_base_sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/engine/base/*.cpp
    ${CMAKE_SOURCE_DIR}/libCore/classes/util/CZLogger.cpp)
set(qev_fuzz_dir ${CMAKE_BINARY_DIR}/fuzz)

function(qev_fuzzer name)
    if(NOT QEV_FUZZ OR NOT QEV_CLANGXX)
        return()
    endif()
    cmake_parse_arguments(FUZZ "" "" "SOURCES;LIBS;INCLUDES;FLAGS" ${ARGN})
    set(output ${qev_fuzz_dir}/${name})
    set(includes)
    foreach(dir IN LISTS FUZZ_INCLUDES)
        list(APPEND includes -I${dir})
    endforeach()
    set(sources ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp ${FUZZ_SOURCES} ${qev_fuzz_base_sources})
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${qev_fuzz_dir}
        COMMAND ${QEV_CLANGXX} -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined ${QEV_WARNINGS}
                -I${CMAKE_SOURCE_DIR} -I${CMAKE_SOURCE_DIR}/libCore/classes -I${QEV_GENERATED_DIR}
                -I${CMAKE_CURRENT_SOURCE_DIR} ${includes} ${FUZZ_FLAGS}
                ${sources} ${FUZZ_LIBS} -lpthread -o ${output}
        DEPENDS ${sources}
        COMMENT "Building fuzzer ${name} with clang"
        VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${output})
    # New inputs go to the build tree; the seeds in the source tree stay as they are.
    file(MAKE_DIRECTORY ${qev_fuzz_dir}/corpus-${name})
    add_test(NAME fuzz.${name}
        COMMAND ${output} -max_total_time=5 -rss_limit_mb=2048 -timeout=10
                -artifact_prefix=${qev_fuzz_dir}/
                ${qev_fuzz_dir}/corpus-${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
endfunction()
