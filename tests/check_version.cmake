# SPDX-License-Identifier: GPL-3.0-or-later
# The version is set once, in the project; everything that states it must say
# the same: both programs' --version, the metainfo's newest release, the
# newest entry of the version history, the user's guide and the licence
# document.
function(expect what actual expected)
    if(NOT actual STREQUAL expected)
        message(SEND_ERROR "${what} says '${actual}', the project '${expected}'")
    endif()
endfunction()

foreach(program LEXORIA BATCH)
    execute_process(COMMAND "${${program}}" --version OUTPUT_VARIABLE out ERROR_VARIABLE err
                    RESULT_VARIABLE rc TIMEOUT 30)
    get_filename_component(name "${${program}}" NAME)
    string(STRIP "${out}" out)
    expect("${name} --version (exit ${rc})" "${out}" "${name} ${VERSION}")
endforeach()

# The newest release comes first in the metainfo.
file(READ "${METAINFO}" metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\" date=\"([^\"]*)\"" _ "${metainfo}")
expect("the metainfo's newest release" "${CMAKE_MATCH_1}" "${VERSION}")
expect("the metainfo's newest release date" "${CMAKE_MATCH_2}" "${RELEASE_DATE}")

# "## Version 2.2.1 — June 2, 2024", the newest first.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${RELEASE_DATE}")
set(year ${CMAKE_MATCH_1})
math(EXPR month "${CMAKE_MATCH_2} - 1")
math(EXPR day "${CMAKE_MATCH_3}")
set(months January February March April May June July August September October November December)
list(GET months ${month} month_name)
file(STRINGS "${HISTORY}" headings ENCODING UTF-8 REGEX "^## Version ")
list(GET headings 0 newest)
expect("${HISTORY}" "${newest}" "## Version ${VERSION} — ${month_name} ${day}, ${year}")

file(STRINGS "${LICENSE_DOC}" stated ENCODING UTF-8 REGEX "^Lexoria [0-9.]+, a lexical profiler")
expect("${LICENSE_DOC}" "${stated}" "Lexoria ${VERSION}, a lexical profiler.")

file(STRINGS "${HELP_DOC}" stated ENCODING UTF-8 REGEX "^Lexoria [0-9.]+, released on ")
expect("${HELP_DOC}" "${stated}" "Lexoria ${VERSION}, released on ${month_name} ${day}, ${year}.")
