#pragma once

#include <X11/Xlib.h>

// The X connection SDL opened and the surface's window on it, found once when the surface is
// attached; null and 0 before that and on other video drivers.
namespace vcl::platform::x11 {

Display* Connection();
Window SurfaceWindow();

// Whether the event says the screen changed size; then the surface covers it anew where nothing
// else will (x11_screen.cpp).
bool CoverResizedScreen(const XEvent& event);

}  // namespace vcl::platform::x11
