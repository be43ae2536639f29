# SPDX-License-Identifier: GPL-3.0-or-later
# run.sh and test.sh share the build folder "build": they must configure it
# alike, or each would rebuild every object the other built (a newcomer runs
# both, one after the other).
#   -DSOURCE_DIR=  the source tree
cmake_minimum_required(VERSION 3.16)
set(configured)
foreach(script run.sh test.sh)
    file(READ "${SOURCE_DIR}/${script}" text)
    string(REGEX REPLACE "\\\\\n[ \t]*" " " text "${text}")
    string(REGEX MATCHALL "\ncmake -S \\. -B build [^\n]*" lines "${text}")
    if(NOT lines)
        message(FATAL_ERROR "${script} does not configure the folder build")
    endif()
    list(REMOVE_DUPLICATES lines)
    list(LENGTH lines count)
    if(count GREATER 1)
        message(FATAL_ERROR "${script} configures the folder build in ${count} ways:${lines}")
    endif()
    # What is printed is no part of the configuration.
    string(REGEX REPLACE "[ \t]+[0-9&]*>[^ \t]*" "" line "${lines}")
    string(STRIP "${line}" line)
    list(APPEND configured "${script}: ${line}")
    set(line_${script} "${line}")
endforeach()
if(NOT "${line_run.sh}" STREQUAL "${line_test.sh}")
    list(JOIN configured "\n  " listed)
    message(FATAL_ERROR "run.sh and test.sh configure the folder build differently:\n  ${listed}")
endif()
