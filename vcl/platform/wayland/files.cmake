# Wayland: choosing the driver, and the shared-memory buffers the surface is drawn into.
set(platform_wayland_sources
  ${CMAKE_CURRENT_LIST_DIR}/wayland_buffers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_display.cpp)
