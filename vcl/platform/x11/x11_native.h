#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <span>
#include <string>

#include "vcl/platform/platform.h"

// The X11 half of the Linux desktop's native calls (sdl_native.h says what each does). Each does
// nothing where SDL runs on another video driver.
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
// The in-process box on a connection of its own (x11_error_box.h): on an X server, or on a
// Wayland desktop's XWayland.
bool ShowErrorBox(const std::string& title, const std::string& message);

}  // namespace vcl::platform::x11
