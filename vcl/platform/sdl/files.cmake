# SDL2 beneath both desktops: the surface, events and loop, the audio output and the process's
# part in SDL. What SDL does not reach each desktop supplies (sdl_native.h).
set(platform_sdl_sources
  ${CMAKE_CURRENT_LIST_DIR}/sdl_audio_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_loop_tasks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_surface.cpp)
