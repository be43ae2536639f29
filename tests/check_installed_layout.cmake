# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the program into a scratch prefix and checks that a binary placed in
# its bin folder finds the installed resources.
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install failed: ${rc}")
endif()
foreach(f bin/lexoria share/lexoria/app_resources/lists/master_list.txt
          share/lexoria/app_resources/lists/ignore_list.txt
          share/lexoria/app_resources/lists/ref_lists/1_gsl_1st_1000.txt
          share/lexoria/app_resources/icons/Lexoria.png
          share/lexoria/app_resources/help.pdf
          share/lexoria/app_resources/license.pdf
          share/lexoria/app_resources/version_history.pdf
          share/lexoria/app_resources/config_default.ini
          share/applications/lexoria.desktop)
    if(NOT EXISTS "${STAGE}/${f}")
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()
# The menu entry must name the installed program and icon, or the desktop
# shows a broken entry.
file(STRINGS "${STAGE}/share/applications/lexoria.desktop" exec_line REGEX "^Exec=")
file(STRINGS "${STAGE}/share/applications/lexoria.desktop" icon_line REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]*).*" "\\1" exec_name "${exec_line}")
string(REGEX REPLACE "^Icon=" "" icon_name "${icon_line}")
if(exec_name STREQUAL "" OR NOT EXISTS "${STAGE}/bin/${exec_name}")
    message(FATAL_ERROR "the desktop entry runs '${exec_name}', which is not installed")
endif()
if(icon_name STREQUAL "" OR NOT EXISTS "${STAGE}/share/icons/hicolor/256x256/apps/${icon_name}.png")
    message(FATAL_ERROR "the desktop entry's icon '${icon_name}' is not installed")
endif()
if(EXISTS "${STAGE}/share/lexoria/app_resources/database.db")
    message(FATAL_ERROR "the working database must not be installed")
endif()
file(COPY "${PROBE}" DESTINATION "${STAGE}/bin")
get_filename_component(probe_name "${PROBE}" NAME)
execute_process(COMMAND "${STAGE}/bin/${probe_name}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
string(STRIP "${out}" out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "packaged ${STAGE}/share/lexoria/app_resources")
    message(FATAL_ERROR "installed build resolves its resources wrongly: '${out}' (${rc})")
endif()
