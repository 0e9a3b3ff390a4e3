# X11 through Xlib: the surface's connection, icon and screen, and the in-process error box.
set(platform_x11_sources
  ${CMAKE_CURRENT_LIST_DIR}/x11_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_error_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_native.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_screen.cpp)
