# qev_read_gameapi_list(LIST ROOT PKGS_VAR FOLDERS_VAR [PRESENT pkg...]): the
# .pkg files of the classes in the game API's list, in its order, and the
# folders holding them (ROOT-relative). A line that is not understood, a class
# whose .pkg is missing, or a PRESENT .pkg that the list does not name stops
# with the file and line, so that no class leaves or joins the API unseen.
function(qev_read_gameapi_list list root pkgs_var folders_var)
    cmake_parse_arguments(arg "" "" "PRESENT" ${ARGN})
    set(pkgs)
    set(folders)
    file(READ ${list} text)
    # Line by line, empty ones too, so that messages name the right line.
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(line MATCHES "^[ \t]*(#.*)?$"
           OR line MATCHES "^(engine|type)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*$")
            continue()
        endif()
        if(NOT line MATCHES "^class[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+([^ \t]+)[ \t]*$")
            message(FATAL_ERROR "${list}:${number}: cannot read \"${line}\"; a line is "
                                "\"class NAME FOLDER\", \"engine NAME\" or \"type NAME\"")
        endif()
        set(pkg ${root}/${CMAKE_MATCH_2}/${CMAKE_MATCH_1}.pkg)
        if(NOT EXISTS ${pkg})
            message(FATAL_ERROR "${list}:${number}: the class ${CMAKE_MATCH_1} has no binding "
                                "${pkg}; write the .pkg beside the class, or take the class out "
                                "of the list")
        endif()
        list(APPEND pkgs ${pkg})
        list(APPEND folders ${CMAKE_MATCH_2})
    endforeach()
    set(unlisted ${arg_PRESENT})
    if(pkgs)
        list(REMOVE_ITEM unlisted ${pkgs})
    endif()
    if(unlisted)
        list(JOIN unlisted ", " names)
        message(FATAL_ERROR "${list}: no line names the class bound by ${names}; add "
                            "\"class NAME FOLDER\" where the class is registered")
    endif()
    list(REMOVE_DUPLICATES folders)
    set(${pkgs_var} ${pkgs} PARENT_SCOPE)
    set(${folders_var} ${folders} PARENT_SCOPE)
endfunction()
