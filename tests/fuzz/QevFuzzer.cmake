# libFuzzer targets, compiled with clang apart from the main build (which may use
# another compiler), under AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   qev_fuzzer(NAME SOURCES file... [RUNS n] [LIBS -lx...] [INCLUDES dir...] [FLAGS flag...])
# NAME.cpp beside the calling CMakeLists holds LLVMFuzzerTestOneInput; its seeds
# are corpus/NAME there. ctest (label fuzz) replays the seeds and then tries RUNS
# inputs (default 20000) mutated from a fixed seed: the same inputs on every run
# (RunFuzzer.cmake). An input that once failed is added to the seeds.
# Open-ended fuzzing, by hand, keeping what it finds in build/fuzz/corpus-NAME:
#   scripts/fuzz NAME [SECONDS]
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
set(qev_fuzz_run ${CMAKE_CURRENT_LIST_DIR}/RunFuzzer.cmake)

function(qev_fuzzer name)
    if(NOT QEV_FUZZ OR NOT QEV_CLANGXX)
        return()
    endif()
    cmake_parse_arguments(FUZZ "" "RUNS" "SOURCES;LIBS;INCLUDES;FLAGS" ${ARGN})
    if(NOT FUZZ_RUNS)
        set(FUZZ_RUNS 20000)
    endif()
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
    add_test(NAME fuzz.${name}
        COMMAND ${CMAKE_COMMAND} -DFUZZER=${output} -DSEEDS=${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}
                -DWORK=${qev_fuzz_dir}/run-${name} -DARTIFACTS=${qev_fuzz_dir}/artifacts-${name}
                -DSEED=1 -DRUNS=${FUZZ_RUNS} -P ${qev_fuzz_run})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
endfunction()
