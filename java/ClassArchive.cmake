# Makes the desktop launcher's class archive (CDS): the classes of the Java
# runtime's own start-up list, those of java/launcher-classes.txt and every
# class of the jars on CLASS_PATH, parsed, verified and laid out once here
# instead of at every start. The VM maps it only with the same class path, jars
# unchanged, and falls back to loading the classes itself.
#   cmake -DJAVA=... -DJAR=... -DCLASS_PATH=a.jar:b.jar -DEXTRA=list.txt
#         -DLIST=out.classlist -DARCHIVE=out.jsa -P ClassArchive.cmake
file(REAL_PATH ${JAVA} java_real)
cmake_path(GET java_real PARENT_PATH java_bin)
cmake_path(GET java_bin PARENT_PATH java_home)
# Read whole, not as a list: its lambda lines hold type descriptors with ';'.
set(runtime_list ${java_home}/lib/classlist)
set(runtime_text "")
if(EXISTS ${runtime_list})
    file(READ ${runtime_list} runtime_text)
endif()
file(STRINGS ${EXTRA} names REGEX "^[^#]")
string(REPLACE ":" ";" jars "${CLASS_PATH}")
foreach(jar IN LISTS jars)
    execute_process(COMMAND ${JAR} tf ${jar} OUTPUT_VARIABLE entries RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot list ${jar} with ${JAR}")
    endif()
    string(REGEX MATCHALL "[^\n]+\\.class" classes "${entries}")
    foreach(class IN LISTS classes)
        if(NOT class MATCHES "module-info\\.class$")
            string(REGEX REPLACE "\\.class$" "" class "${class}")
            list(APPEND names ${class})
        endif()
    endforeach()
endforeach()
list(JOIN names "\n" text)
file(WRITE ${LIST} "${runtime_text}\n${text}\n")
file(REMOVE ${ARCHIVE})
execute_process(
    COMMAND ${JAVA} -Xshare:dump -XX:SharedClassListFile=${LIST} -XX:SharedArchiveFile=${ARCHIVE}
            -cp ${CLASS_PATH}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
if(failed OR NOT EXISTS ${ARCHIVE})
    message(FATAL_ERROR "the class archive ${ARCHIVE} could not be made:\n${output}")
endif()
