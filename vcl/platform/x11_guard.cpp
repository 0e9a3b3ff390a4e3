#include "vcl/platform/x11_guard.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace vcl::platform::x11 {

namespace {

Window watched = 0;
Display* display = nullptr;
// Set from inside Xlib's error callback, which must not call back into Xlib or SDL: the event
// wait reads it.
volatile bool windowLost = false;

int OnError(Display*, XErrorEvent* error) {
  // An error about our window means another client destroyed it. Anything else (a request that
  // raced a window manager, say) costs nothing we show: ignore it rather than die.
  const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (gone && watched != 0 && error->resourceid == watched) windowLost = true;
  return 0;
}

[[noreturn]] void OnConnectionLost(Display*, void*) {
  // The server or the connection is gone with our window on it: that ends the program as a
  // close would. Exit handlers still run (the sound stops in one); no X call can be made.
  std::exit(0);
}

}  // namespace

void GuardErrors() {
  XSetErrorHandler(OnError);
}

void Watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watched = info.info.x11.window;
  display = info.info.x11.display;
  XSetIOErrorExitHandler(info.info.x11.display, OnConnectionLost, nullptr);
  // DestroyNotify reaches us only as a raw event.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool TakeWindowLost() {
  if (!windowLost) return false;
  windowLost = false;
  return true;
}

bool IsWindowDestroyed(const SDL_SysWMmsg& message) {
  return message.subsystem == SDL_SYSWM_X11 && watched != 0 &&
         message.msg.x11.event.type == DestroyNotify &&
         message.msg.x11.event.xdestroywindow.window == watched;
}

double DesktopScale() {
  if (display == nullptr) return 1.0;
  // The resources as the server held them when we connected: what xrdb merged before the start.
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return 1.0;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return 1.0;
  double scale = 1.0;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) == True &&
      value.addr != nullptr) {
    const std::string text(value.addr, value.size > 0 ? value.size - 1 : 0);
    char* end = nullptr;
    const double dpi = std::strtod(text.c_str(), &end);
    // Anything but a plausible number is ignored, as an unset value is.
    if (end != text.c_str() && std::isfinite(dpi) && dpi >= 24 && dpi <= 960) scale = dpi / 96;
  }
  XrmDestroyDatabase(database);
  return scale;
}

}  // namespace vcl::platform::x11
