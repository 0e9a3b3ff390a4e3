#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <span>

#include "vcl/platform/linux/linux_native.h"
#include "vcl/platform/platform.h"

// The X11 half of the Linux desktop's native calls (sdl_native.h says what each does). Each does
// nothing where SDL runs on another video driver; the error box is in x11_error_box.h.
namespace vcl::platform::x11 {

void GuardErrors();
void PrepareSurface();
void Attach(SDL_Window* surface);
bool DescribeSurface(std::span<const IconImage> icons);
void AskFullScreen();
bool SetBackground(std::uint32_t pixel);
void ShowBackground(std::span<const Rect> areas);
double DesktopScale();
bool TakeSurfaceLost();
bool TranslateSystemEvent(const SDL_SysWMmsg& message, Event& out);

// The calls above as linux_native.cpp takes them, where SDL runs on any driver but Wayland's.
extern const native::WindowSystem kWindowSystem;

}  // namespace vcl::platform::x11
