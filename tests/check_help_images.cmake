# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every image of the help's Markdown source reached the PDF:
# printing lays out a copy of the document, which can silently drop images
# that the original had loaded.
# Counted by length, since "[" would keep list() from splitting the matches.
file(READ "${MARKDOWN}" markdown)
string(REPLACE "![" "" rest "${markdown}")
string(LENGTH "${markdown}" full_length)
string(LENGTH "${rest}" rest_length)
math(EXPR expected "(${full_length} - ${rest_length}) / 2")
file(STRINGS "${PDF}" pdf_lines REGEX "/Subtype */Image")
string(REGEX MATCHALL "/Subtype */Image" pdf_images "${pdf_lines}")
list(LENGTH pdf_images found)
if(expected EQUAL 0)
    message(FATAL_ERROR "${MARKDOWN} shows no screenshot")
endif()
if(NOT found EQUAL expected)
    message(FATAL_ERROR "${PDF} holds ${found} images, ${MARKDOWN} shows ${expected}")
endif()
