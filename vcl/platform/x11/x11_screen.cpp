// The screen under X11: the desktop's text scaling, full screen above the panels, a screen that
// changes size or loses a monitor, which SDL 2.26 does not follow, and a deep-colour screen.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vcl/platform/x11/x11_connection.h"
#include "vcl/platform/x11/x11_native.h"

namespace vcl::platform {

namespace x11 {

bool CoverResizedScreen(const XEvent& event) {
  Display* connection = Connection();
  if (connection == nullptr || event.type != ConfigureNotify ||
      event.xconfigure.window != DefaultRootWindow(connection)) {
    return false;
  }
  // Without a window manager nothing else fits the surface to the screen's new shape, and SDL
  // 2.26 follows neither a screen that changes size nor a monitor that goes away (a projector
  // unplugged): its displays stay as they were at start. A window manager that keeps the window
  // full screen itself ignores the request or agrees with it. The window's own size change comes
  // back as its own event.
  const int width = event.xconfigure.width;
  const int height = event.xconfigure.height;
  if (SurfaceWindow() == 0 || width <= 0 || height <= 0) return true;
  Rect target{0, 0, width, height};
  // With several monitors the surface stays on its own while it is there, and otherwise goes
  // to the primary one. With one, the screen is that monitor, whatever RandR still says of it.
  int event_base = 0;
  int error_base = 0;
  int count = 0;
  XRRMonitorInfo* monitors = nullptr;
  if (XRRQueryExtension(connection, &event_base, &error_base) == True) {
    monitors = XRRGetMonitors(connection, DefaultRootWindow(connection), True, &count);
  }
  if (monitors != nullptr && count > 1) {
    XWindowAttributes attributes;
    int centre_x = -1;
    int centre_y = -1;
    Window child = 0;
    if (XGetWindowAttributes(connection, SurfaceWindow(), &attributes) != 0) {
      XTranslateCoordinates(connection, SurfaceWindow(), DefaultRootWindow(connection),
                            attributes.width / 2, attributes.height / 2, &centre_x, &centre_y,
                            &child);
    }
    const XRRMonitorInfo* chosen = &monitors[0];
    for (int i = 0; i < count; ++i) {
      if (monitors[i].primary != 0) chosen = &monitors[i];
    }
    for (int i = 0; i < count; ++i) {
      const XRRMonitorInfo& m = monitors[i];
      if (centre_x >= m.x && centre_x < m.x + m.width && centre_y >= m.y &&
          centre_y < m.y + m.height) {
        chosen = &m;
        break;
      }
    }
    target = {chosen->x, chosen->y, chosen->width, chosen->height};
  }
  if (monitors != nullptr) XRRFreeMonitors(monitors);
  XMoveResizeWindow(connection, SurfaceWindow(), target.left, target.top,
                    static_cast<unsigned>(target.width), static_cast<unsigned>(target.height));
  XFlush(connection);
  return true;
}

double DesktopScale() {
  Display* connection = x11::Connection();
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

void PrepareSurface() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) != "x11") return;
  // Pixels SDL can name (24, 16, 8 bits) need nothing, and the usual case costs no connection;
  // it names those of a 30-bit screen "unknown".
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.format != SDL_PIXELFORMAT_UNKNOWN &&
      SDL_BITSPERPIXEL(mode.format) <= 24) {
    return;
  }
  // A 30-bit screen's default visual has 10 bits a channel, which SDL 2.26 cannot draw into.
  // Such servers also offer a 32-bit visual with 8 bits a channel (and alpha, which a
  // compositing manager honours: the compose path writes it opaque); the server widens each
  // channel exactly. SDL reads the hint when it creates the window, on its own connection.
  Display* probe = XOpenDisplay(nullptr);
  if (probe == nullptr) return;
  if (DefaultDepth(probe, DefaultScreen(probe)) > 24) {
    XVisualInfo wanted{};
    wanted.screen = DefaultScreen(probe);
    wanted.depth = 32;
    wanted.c_class = TrueColor;
    wanted.red_mask = 0xFF0000;
    wanted.green_mask = 0xFF00;
    wanted.blue_mask = 0xFF;
    const long fields = VisualScreenMask | VisualDepthMask | VisualClassMask | VisualRedMaskMask |
                        VisualGreenMaskMask | VisualBlueMaskMask;
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(probe, fields, &wanted, &count);
    if (found != nullptr && count > 0) {
      std::array<char, 32> id{};
      std::snprintf(id.data(), id.size(), "0x%lx", found[0].visualid);
      SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id.data());
    }
    if (found != nullptr) XFree(found);
  }
  XCloseDisplay(probe);
}

void AskFullScreen() {
  Display* connection = x11::Connection();
  const Window window = x11::SurfaceWindow();
  if (connection == nullptr || window == 0) return;
  // A window not yet mapped states its wishes in the property itself; the window manager reads
  // it when the window is mapped. Appended, so the states SDL put there stay.
  std::array<char*, 2> names{const_cast<char*>("_NET_WM_STATE"),
                             const_cast<char*>("_NET_WM_STATE_FULLSCREEN")};
  std::array<Atom, 2> atoms{};
  if (XInternAtoms(connection, names.data(), names.size(), False, atoms.data()) == 0) return;
  XChangeProperty(connection, window, atoms[0], XA_ATOM, 32, PropModeAppend,
                  reinterpret_cast<const unsigned char*>(&atoms[1]), 1);
  XFlush(connection);
}

// SDL makes its windows with no background, so that the server paints nothing of its own; with
// one, the window's first showing and every exposure come in that colour by themselves, and the
// areas of it (the black around the main window, 6.4 of the 8.3 MB of a frame at 1920 x 1080)
// are neither composed nor sent, nor are the window surface's pages behind them ever touched: the
// start to the first frame there took 20-21 ms instead of 25-27, and 18.7 MB of memory at its
// peak instead of 22.7 (medians of 21).
bool SetBackground(std::uint32_t pixel) {
  Display* connection = x11::Connection();
  const Window window = x11::SurfaceWindow();
  if (connection == nullptr || window == 0) return false;
  XSetWindowBackground(connection, window, pixel);
  return true;
}

void ShowBackground(std::span<const Rect> areas) {
  Display* connection = x11::Connection();
  const Window window = x11::SurfaceWindow();
  if (connection == nullptr || window == 0) return;
  for (const Rect& area : areas) {
    if (area.Empty()) continue;
    XClearArea(connection, window, area.left, area.top, static_cast<unsigned>(area.width),
               static_cast<unsigned>(area.height), False);
  }
  XFlush(connection);
}

}  // namespace x11
}  // namespace vcl::platform
