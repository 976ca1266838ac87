# cmake -DLIST=FILE -P read_list.cmake: prints what the game API's list reader
# makes of FILE, with the fixture folder here as the source root.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/../../../../cmake)
include(QevGameApiList)
file(GLOB_RECURSE present ${CMAKE_CURRENT_LIST_DIR}/*.pkg)
qev_read_gameapi_list(${LIST} ${CMAKE_CURRENT_LIST_DIR} pkgs folders PRESENT ${present})
string(REPLACE "${CMAKE_CURRENT_LIST_DIR}/" "" pkgs "${pkgs}")
string(REPLACE ";" "," pkgs "${pkgs}")
string(REPLACE ";" "," folders "${folders}")
message(STATUS "pkgs: ${pkgs}")
message(STATUS "folders: ${folders}")
