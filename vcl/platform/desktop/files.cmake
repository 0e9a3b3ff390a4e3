# What every desktop shares whatever its system: every resource is inside the program, and no
# screen reader is reached.
set(platform_desktop_sources
  ${CMAKE_CURRENT_LIST_DIR}/desktop_access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_resources.cpp)
