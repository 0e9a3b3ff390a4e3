#include "vcl/platform/x11_guard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vcl::platform::x11 {

namespace {

Display* connection = nullptr;
Window watched = 0;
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
  connection = info.info.x11.display;
  watched = info.info.x11.window;
  XSetIOErrorExitHandler(connection, OnConnectionLost, nullptr);
  // The screen's new size comes as the root window's ConfigureNotify; keep whatever SDL asked
  // of the root already.
  const Window root = DefaultRootWindow(connection);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(connection, root, &attributes) != 0) {
    XSelectInput(connection, root, attributes.your_event_mask | StructureNotifyMask);
  }
  // DestroyNotify and the root's ConfigureNotify reach us only as raw events.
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
  if (connection == nullptr) return 1.0;
  // The resources as the server held them when we connected: what xrdb merged before the start.
  const char* resources = XResourceManagerString(connection);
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

void AskFullScreen() {
  if (connection == nullptr || watched == 0) return;
  // A window not yet mapped states its wishes in the property itself; the window manager reads
  // it when the window is mapped. Appended, so the states SDL put there stay.
  std::array<char*, 2> names{const_cast<char*>("_NET_WM_STATE"),
                             const_cast<char*>("_NET_WM_STATE_FULLSCREEN")};
  std::array<Atom, 2> atoms{};
  if (XInternAtoms(connection, names.data(), names.size(), False, atoms.data()) == 0) return;
  XChangeProperty(connection, watched, atoms[0], XA_ATOM, 32, PropModeAppend,
                  reinterpret_cast<const unsigned char*>(&atoms[1]), 1);
  XFlush(connection);
}

bool IsScreenResized(const SDL_SysWMmsg& message, int& width, int& height) {
  if (message.subsystem != SDL_SYSWM_X11 || connection == nullptr) return false;
  const XEvent& event = message.msg.x11.event;
  if (event.type != ConfigureNotify || event.xconfigure.window != DefaultRootWindow(connection)) {
    return false;
  }
  width = event.xconfigure.width;
  height = event.xconfigure.height;
  return true;
}

void Cover(int width, int height) {
  if (connection == nullptr || watched == 0 || width <= 0 || height <= 0) return;
  XMoveResizeWindow(connection, watched, 0, 0, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
  XFlush(connection);
}

}  // namespace vcl::platform::x11
