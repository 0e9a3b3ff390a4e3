#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <optional>
#include <span>

#include "vcl/platform/platform.h"

namespace vcl::platform::native {

// The native calls of sdl_native.h that depend on the video driver SDL runs on, as one window
// system supplies them (x11/, wayland/): linux_native.cpp picks one table when SDL's video has
// started and calls through it from then on. sdl_native.h says what each does.
struct WindowSystem {
  Uint32 (*prepareSurface)();
  bool (*attach)(SDL_Window* surface);
  void (*showComposed)(std::span<const Rect> areas, const ComposePart& compose);
  bool (*describeSurface)(std::span<const IconImage> icons);
  void (*askFullScreen)();
  bool (*setBackground)(std::uint32_t pixel);
  void (*showBackground)(std::span<const Rect> areas);
  double (*desktopScale)();
  std::optional<double> (*takeScaleChange)();
  bool (*takeSurfaceLost)();
  bool (*translateSystemEvent)(const SDL_SysWMmsg& message, Event& out);
};

}  // namespace vcl::platform::native
