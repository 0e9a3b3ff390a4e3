# The platform's files for this build, one folder a system, each listing its own (files.cmake
# there): the page's in the browser build; on the desktop SDL's with what every desktop shares,
# and beneath SDL Win32 on Windows, or on Linux the process, X11 and Wayland. Sets
# platform_sources for tarvelio_platform (vcl/CMakeLists.txt).
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/web/files.cmake)
  set(platform_sources ${platform_web_sources})
else()
  include(${CMAKE_CURRENT_LIST_DIR}/sdl/files.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/desktop/files.cmake)
  set(platform_sources ${platform_sdl_sources} ${platform_desktop_sources})
  if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/win32/files.cmake)
    list(APPEND platform_sources ${platform_win32_sources})
  else()
    include(${CMAKE_CURRENT_LIST_DIR}/linux/files.cmake)
    list(APPEND platform_sources ${platform_linux_sources})
    include(${CMAKE_CURRENT_LIST_DIR}/x11/files.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/wayland/files.cmake)
    list(APPEND platform_sources ${platform_x11_sources} ${platform_wayland_sources})
  endif()
endif()
