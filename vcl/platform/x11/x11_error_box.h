#pragma once

#include <string>

namespace vcl::platform::x11 {

// A modal error box drawn with Xlib in this process, on a connection of its own: an error icon,
// the message (UTF-8, wrapped) and an OK button that Enter, Escape, Space, a click and the
// window manager's close all answer. Being in this process, it ends when the process does.
// Colours are allocated from the screen's colour map, so it reads on any depth (8-bit
// colour-mapped screens, 30-bit ones). Returns once it is closed; false at once when no display
// can be opened. On an X server, or on a Wayland desktop's XWayland.
bool ShowErrorBox(const std::string& title, const std::string& message);

}  // namespace vcl::platform::x11
