#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

// What X11 does to a program whose window goes away from outside: Xlib's default error handler,
// which SDL's passes errors on to, ends the process with status 1. These keep that from us and
// turn it into a close request. And a screen that changes size, which SDL 2.26 does not follow
// on a display it already knows. On other video drivers they do nothing.
namespace vcl::platform::x11 {

// Replaces the error handler SDL installed when its video started.
void GuardErrors();
// From now on errors about this window mean it is gone, and a broken connection ends the
// process with status 0 (there is nothing left to show or ask).
void Watch(SDL_Window* window);
// Once: true when the watched window was destroyed or an error said it no longer exists.
bool TakeWindowLost();
// Whether a raw window-system event says the watched window was destroyed.
bool IsWindowDestroyed(const SDL_SysWMmsg& message);
// Xft.dpi / 96 from the server's resource database (what desktops set for their text
// scaling); 1 when it is unset, unreadable or not on X11.
double DesktopScale();
// Asks the window manager, before the watched window is first shown, to show it full screen.
void AskFullScreen();
// Whether a raw window-system event says the screen changed size, and to what.
bool IsScreenResized(const SDL_SysWMmsg& message, int& width, int& height);
// Puts the watched window over the screen's top left width x height.
void Cover(int width, int height);

}  // namespace vcl::platform::x11
