# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the program into a scratch prefix and checks that a binary placed in
# its bin folder finds the installed resources.
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install failed: ${rc}")
endif()
foreach(f bin/lexoria bin/lexoria-batch share/lexoria/app_resources/lists/master_list.txt
          share/lexoria/app_resources/lists/ignore_list.txt
          share/lexoria/app_resources/lists/ref_lists/1_gsl_1st_1000.txt
          share/lexoria/app_resources/icons/Lexoria.png
          share/lexoria/app_resources/help.pdf
          share/lexoria/app_resources/license.pdf
          share/lexoria/app_resources/version_history.pdf
          share/lexoria/app_resources/config_default.ini
          share/applications/lexoria.desktop
          share/metainfo/org.quillmark.Lexoria.metainfo.xml
          share/icons/hicolor/16x16/apps/lexoria.png
          share/icons/hicolor/48x48/apps/lexoria.png
          share/icons/hicolor/128x128/apps/lexoria.png
          share/man/man1/lexoria.1.gz
          share/man/man1/lexoria-batch.1.gz
          share/bash-completion/completions/lexoria-batch
          share/doc/lexoria/copyright
          share/lexoria/merge-shards.sh
          share/lexoria/slurm/submit.sh
          share/lexoria/slurm/shards.sbatch
          share/lexoria/slurm/merge.sbatch
          share/lexoria/merge-sql/corpus_tables.sql
          share/lexoria/duckdb/merge-shards.mjs)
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
file(GLOB working_files "${STAGE}/share/lexoria/app_resources/database.db*")
if(working_files)
    message(FATAL_ERROR "working files must not be installed: ${working_files}")
endif()
file(COPY "${PROBE}" DESTINATION "${STAGE}/bin")
get_filename_component(probe_name "${PROBE}" NAME)
execute_process(COMMAND "${STAGE}/bin/${probe_name}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
string(STRIP "${out}" out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "packaged ${STAGE}/share/lexoria/app_resources")
    message(FATAL_ERROR "installed build resolves its resources wrongly: '${out}' (${rc})")
endif()

# The installed batch program profiles with the installed default lists.
file(WRITE "${STAGE}/batch-check/texts/a.txt" "The cat went home.")
execute_process(COMMAND "${STAGE}/bin/lexoria-batch" --quiet --out "${STAGE}/batch-check/out"
                        "${STAGE}/batch-check/texts"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
file(READ "${STAGE}/batch-check/out/Level List Stats.tsv" levels)
if(NOT rc EQUAL 0 OR NOT levels MATCHES "1_gsl_1st_1000")
    message(FATAL_ERROR "the installed lexoria-batch failed (${rc}): ${err}")
endif()

# DuckDB for --engine duckdb is set up in the user's own data folder.
execute_process(COMMAND bash "${SOURCE_DIR}/tests/check_installed_duckdb.sh" "${STAGE}" "${SOURCE_DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installed DuckDB merge failed (${rc}): ${out}${err}")
endif()

# A user who cannot write the prefix must be able to start the installed
# program: it keeps its working database in that user's data folder. The
# tests run as root, which ignores file permissions, so the program runs as
# "nobody"; any other user gets a prefix made read-only instead.
file(COPY "${START_PROBE}" DESTINATION "${STAGE}/bin")
get_filename_component(start_probe_name "${START_PROBE}" NAME)
set(home "${STAGE}-home")
file(REMOVE_RECURSE "${home}")
file(MAKE_DIRECTORY "${home}")
file(WRITE "${home}/text.txt" "The cat and the dog saw the bird.\n")
execute_process(COMMAND chmod -R a+rwX "${home}")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
find_program(SETPRIV setpriv)
set(as_user)
if(uid STREQUAL "0")
    if(NOT SETPRIV)
        message(FATAL_ERROR "setpriv is needed to run the installed program as another user")
    endif()
    set(as_user "${SETPRIV}" --reuid=nobody --regid=nogroup --clear-groups)
else()
    execute_process(COMMAND chmod -R a-w "${STAGE}")
endif()
# The sanitizers' settings go along, so that a sanitized build is judged as
# the other tests are.
set(user_env env -i "HOME=${home}" "XDG_DATA_HOME=${home}/data" "XDG_RUNTIME_DIR=${home}"
             "QT_QPA_PLATFORM=offscreen" "PATH=/usr/bin:/bin"
             "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}" "UBSAN_OPTIONS=$ENV{UBSAN_OPTIONS}")
set(user_db "${home}/data/Quillmark/Lexoria/database.db")

execute_process(COMMAND ${as_user} ${user_env} "${STAGE}/bin/${start_probe_name}" "${home}/text.txt"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
string(STRIP "${out}" out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^${user_db} [1-9][0-9]*$")
    message(FATAL_ERROR "the installed program did not start and profile for a user who cannot "
                        "write the prefix: '${out}' (${rc})\n${err}")
endif()

# The program itself: it stays up (ended here by the time-out) and has made
# its database in the user's folder, not in the prefix.
file(REMOVE_RECURSE "${home}/data")
execute_process(COMMAND ${as_user} ${user_env} timeout 5 "${STAGE}/bin/lexoria"
                OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 124 OR NOT EXISTS "${user_db}")
    message(FATAL_ERROR "the installed program did not start for a user who cannot write the "
                        "prefix (${rc})")
endif()
if(EXISTS "${STAGE}/share/lexoria/app_resources/database.db")
    message(FATAL_ERROR "the installed program wrote its database into the prefix")
endif()
if(NOT uid STREQUAL "0")
    execute_process(COMMAND chmod -R u+w "${STAGE}")
endif()
