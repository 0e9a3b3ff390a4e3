# cmake -DLICENSE_FILE=... -DFONTS_COPYRIGHT=... -DFONTS_VERSION=... -DCONTACT=...
#       -DTEMPLATE=... -DOUTPUT=... -P MakeCopyright.cmake
# Writes the package's machine-readable copyright file: our own licence from LICENSE and the
# licence of the embedded Liberation fonts, copied from the fonts-liberation package the
# build took them from, so the text always matches the fonts actually embedded.

# Indents text as a field continuation: one space before each line, " ." for an empty one.
function(as_continuation text out)
  string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
  string(REGEX REPLACE "^\n+" "" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Our permission notice: everything after the copyright line of LICENSE.
file(READ "${LICENSE_FILE}" license)
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n" "" permission "${license}")
if(permission STREQUAL license)
  message(FATAL_ERROR "${LICENSE_FILE}: no copyright line")
endif()
as_continuation("${permission}" EXPAT_TEXT)

# The fonts' licence: the block between "License:" and the pointer to the GPL's full text.
file(READ "${FONTS_COPYRIGHT}" fonts)
string(FIND "${fonts}" "\nLicense:\n" start)
string(FIND "${fonts}" "\nOn Debian systems" stop)
if(start EQUAL -1 OR stop EQUAL -1 OR stop LESS start)
  message(FATAL_ERROR "${FONTS_COPYRIGHT}: not the licence the embedded fonts were packaged "
                      "with (fonts-liberation 1.x); review the copyright file by hand")
endif()
math(EXPR start "${start} + 10")
math(EXPR length "${stop} - ${start}")
string(SUBSTRING "${fonts}" ${start} ${length} font_license)
as_continuation("${font_license}" FONT_LICENSE_TEXT)

set(TARVELIO_CONTACT_EMAIL "${CONTACT}")
set(FONTS_LIBERATION_VERSION "${FONTS_VERSION}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
