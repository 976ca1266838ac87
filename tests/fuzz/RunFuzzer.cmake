# ctest's run of one fuzz target: every seed, then RUNS inputs mutated from the
# fixed SEED. New inputs go to WORK, emptied first, so every run of a commit
# tries the same inputs and nothing is written beside the seeds.
#   cmake -DFUZZER=... -DSEEDS=dir -DWORK=dir -DARTIFACTS=dir -DSEED=N -DRUNS=M -P RunFuzzer.cmake
foreach(variable FUZZER SEEDS WORK ARTIFACTS SEED RUNS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "RunFuzzer.cmake: -D${variable}=... is missing")
    endif()
endforeach()
if(NOT IS_DIRECTORY ${SEEDS})
    message(FATAL_ERROR "RunFuzzer.cmake: no seed folder ${SEEDS}: give the target a corpus")
endif()
file(REMOVE_RECURSE ${WORK} ${WORK}.tmp)
file(MAKE_DIRECTORY ${WORK} ${WORK}.tmp ${ARTIFACTS})
# Targets that need files make them here; libFuzzer ends without exit handlers.
set(ENV{TMPDIR} ${WORK}.tmp)
# The time-out only catches a hang: under load an honest input may take seconds.
execute_process(
    COMMAND ${FUZZER} -seed=${SEED} -runs=${RUNS} -rss_limit_mb=2048 -timeout=60
            -print_final_stats=1 -artifact_prefix=${ARTIFACTS}/ ${WORK} ${SEEDS}
    RESULT_VARIABLE status)
file(REMOVE_RECURSE ${WORK} ${WORK}.tmp)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed (${status}) with -seed=${SEED}: the input is in "
        "${ARTIFACTS}; once fixed, copy it into ${SEEDS} so that it is tried on every run")
endif()
