#pragma once

#include <span>

#include "vcl/application_icon.h"

struct SDL_Window;

// What SDL cannot say to an X11 window manager by itself. Each call does nothing, and returns
// false, when the window is not on an X11 display.
namespace vcl::platform::x11 {

// WM_CLASS "tarvelio", "Tarvelio", whatever the executable is called, so the desktop's
// launcher (StartupWMClass) and the running windows are one entry. Before the window is shown.
bool SetWindowClass(SDL_Window* window);

// All sizes, with alpha, in _NET_WM_ICON: SDL_SetWindowIcon takes only one.
bool SetWindowIcons(SDL_Window* window, std::span<const IconImage> icons);

}  // namespace vcl::platform::x11
