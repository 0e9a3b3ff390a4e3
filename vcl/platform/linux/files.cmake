# The Linux desktop beneath SDL: the POSIX process, and the window system SDL's video runs on,
# chosen once at start among those built in (linux_native.cpp).
set(platform_linux_sources
  ${CMAKE_CURRENT_LIST_DIR}/linux_native.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_descriptors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_process.cpp)
