# Win32 beneath SDL on Windows: the process, the screen, the error box and UTF-16 text.
set(platform_win32_sources
  ${CMAKE_CURRENT_LIST_DIR}/win_error_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win_text.cpp)
