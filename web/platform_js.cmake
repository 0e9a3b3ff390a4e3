# The JavaScript half of the page's backend: each vcl/platform/web/web_*.cpp has its JavaScript
# beside it as an emscripten library (listed in vcl/platform/web/files.cmake), linked into the
# three programs of the page, which are relinked when one changes. Included at the end of
# web/CMakeLists.txt, once the programs are defined.
#
# The numbers both halves pass each other are defined once, in vcl/platform/web/web_protocol.h:
# each enum there is written into web_protocol.js as a library object of the same name, which the
# JavaScript names in its __deps. Every member must say its number, or the two halves could
# count differently.
include(${PROJECT_SOURCE_DIR}/vcl/platform/web/files.cmake)
set(protocol_header ${platform_web_protocol})
set(protocol_js ${PROJECT_BINARY_DIR}/web_protocol.js)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${protocol_header})

file(READ ${protocol_header} protocol)
string(REGEX REPLACE "//[^\n]*" "" protocol "${protocol}")
string(REGEX MATCHALL "enum class [A-Za-z]+ {[^}]*}" enums "${protocol}")
if(NOT enums)
  message(FATAL_ERROR "${protocol_header}: no enum to write for the page's JavaScript")
endif()
set(objects "")
foreach(enum IN LISTS enums)
  string(REGEX REPLACE "^enum class ([A-Za-z]+) {([^}]*)}$" "\\1" name "${enum}")
  string(REGEX REPLACE "^enum class ([A-Za-z]+) {([^}]*)}$" "\\2" body "${enum}")
  string(REGEX MATCHALL "[A-Za-z]+ = -?[0-9]+" members "${body}")
  string(REGEX REPLACE "[A-Za-z]+ = -?[0-9]+|[ \n,]" "" rest "${body}")
  if(NOT members OR NOT rest STREQUAL "")
    message(FATAL_ERROR "${protocol_header}: ${name}: every member needs its number ('${rest}')")
  endif()
  list(TRANSFORM members REPLACE " = " ": ")
  list(JOIN members ", " members)
  string(APPEND objects "  \$${name}: {${members}},\n")
endforeach()
file(CONFIGURE OUTPUT ${protocol_js} @ONLY CONTENT
"// Written by web/platform_js.cmake from vcl/platform/web/web_protocol.h: change that instead.
mergeInto(LibraryManager.library, {
${objects}});
")

set(platform_js ${protocol_js} ${platform_web_js})
list(TRANSFORM platform_js PREPEND "--js-library=" OUTPUT_VARIABLE platform_js_options)
foreach(program IN ITEMS tarvelio tarvelio_nosimd tarvelio_single)
  if(TARGET ${program})
    target_link_options(${program} PRIVATE ${platform_js_options})
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${platform_js})
  endif()
endforeach()
