# Values chosen when the app is built. The defaults are development values; a
# release build sets its own. qevpack is built with the same values as the library.
set(QEV_ARCHIVE_SCRAMBLE_BYTE "0x5A" CACHE STRING "XOR byte of the archive transform (0x00..0xFF)")
set(QEV_MAIN_ARCHIVE_KEY "qevDevArchiveKey" CACHE STRING "Main archive key (16 printable characters)")
set(QEV_PACKAGE_KEY "qevDevelopmentUpdatePackageKey0000001" CACHE STRING
    "Update package key (37 printable characters)")
set(QEV_XY_SIGN_KEY "qevx" CACHE STRING "XY passport signing key (4 ASCII characters)")

function(qev_check_key name value length)
    string(LENGTH "${value}" actual)
    if(NOT actual EQUAL length)
        message(FATAL_ERROR "${name} must be ${length} characters, not ${actual}")
    endif()
    if(NOT "${value}" MATCHES "^[ -~]*$" OR "${value}" MATCHES "[\"\\\\]")
        message(FATAL_ERROR "${name} must be printable characters other than quote and backslash")
    endif()
endfunction()
qev_check_key(QEV_MAIN_ARCHIVE_KEY "${QEV_MAIN_ARCHIVE_KEY}" 16)
qev_check_key(QEV_PACKAGE_KEY "${QEV_PACKAGE_KEY}" 37)
qev_check_key(QEV_XY_SIGN_KEY "${QEV_XY_SIGN_KEY}" 4)
math(EXPR scramble "${QEV_ARCHIVE_SCRAMBLE_BYTE}")
if(scramble LESS 0 OR scramble GREATER 255)
    message(FATAL_ERROR "QEV_ARCHIVE_SCRAMBLE_BYTE must be 0..255")
endif()

set(QEV_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${QEV_GENERATED_DIR}/qev/BuildSettings.h @ONLY)
add_library(qev_build_settings INTERFACE)
target_include_directories(qev_build_settings INTERFACE ${QEV_GENERATED_DIR})
