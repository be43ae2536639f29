# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages render without a warning from man, and every option a
# program's --help lists is described in its page (and, for the batch
# program, completed by bash), so that a new option cannot be left out.
find_program(MAN man)
if(NOT MAN)
    message(FATAL_ERROR "man is not installed (Debian package man-db)")
endif()

function(options_of program out_var)
    execute_process(COMMAND "${program}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc
                    TIMEOUT 30)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${program} --help failed (${rc})")
    endif()
    string(REGEX MATCHALL "--[a-z][a-z-]*" options "${help}")
    list(REMOVE_DUPLICATES options)
    set(${out_var} ${options} PARENT_SCOPE)
endfunction()

foreach(pair "lexoria;${LEXORIA}" "lexoria-batch;${BATCH}")
    list(GET pair 0 name)
    list(GET pair 1 program)
    set(page "${MAN_DIR}/${name}.1")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80
                            "${MAN}" --warnings -E UTF-8 -l -Tutf8 -Z "${page}"
                    OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "" OR rendered STREQUAL "")
        message(SEND_ERROR "man -l ${page} (exit ${rc}):\n${warnings}")
    endif()

    file(READ "${page}" source)
    string(REPLACE "\\-" "-" source "${source}")
    options_of("${program}" options)
    if(NOT options)
        message(SEND_ERROR "${name} --help lists no option")
    endif()
    foreach(option ${options})
        if(NOT source MATCHES "${option}([^a-z-]|$)")
            message(SEND_ERROR "${name}(1) does not describe ${option}")
        endif()
    endforeach()
    if(name STREQUAL "lexoria-batch")
        file(READ "${COMPLETION}" completion)
        foreach(option ${options})
            if(NOT completion MATCHES "${option}([^a-z-]|$)")
                message(SEND_ERROR "the bash completion does not offer ${option}")
            endif()
        endforeach()
    endif()
endforeach()
