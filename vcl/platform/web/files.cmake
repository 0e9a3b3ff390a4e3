# The page: each web_*.cpp has its JavaScript beside it, an emscripten library that
# web/platform_js.cmake links into the page's programs; web_protocol.h holds the numbers both
# halves pass each other.
set(platform_web_purposes access audio_output input loop resources surface)
list(TRANSFORM platform_web_purposes PREPEND ${CMAKE_CURRENT_LIST_DIR}/web_ OUTPUT_VARIABLE
  platform_web_stems)
list(TRANSFORM platform_web_stems APPEND .cpp OUTPUT_VARIABLE platform_web_sources)
list(TRANSFORM platform_web_stems APPEND .js OUTPUT_VARIABLE platform_web_js)
set(platform_web_protocol ${CMAKE_CURRENT_LIST_DIR}/web_protocol.h)
