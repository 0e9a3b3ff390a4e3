// The screen under X11: the desktop's text scaling, full screen above the panels, and a screen
// that changes size, which SDL 2.26 does not follow on a display it already knows.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "vcl/platform/sdl_native.h"
#include "vcl/platform/x11_connection.h"

namespace vcl::platform {

namespace x11 {

bool CoverResizedScreen(const XEvent& event) {
  Display* connection = Connection();
  if (connection == nullptr || event.type != ConfigureNotify ||
      event.xconfigure.window != DefaultRootWindow(connection)) {
    return false;
  }
  // With one display the surface is the whole screen, and without a window manager nothing
  // else fits it: SDL keeps the display's old bounds. A window manager that keeps the window
  // full screen itself ignores the request. The window's own size change comes back as its own
  // event.
  const int width = event.xconfigure.width;
  const int height = event.xconfigure.height;
  if (SDL_GetNumVideoDisplays() != 1 || SurfaceWindow() == 0 || width <= 0 || height <= 0) {
    return true;
  }
  XMoveResizeWindow(connection, SurfaceWindow(), 0, 0, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
  XFlush(connection);
  return true;
}

}  // namespace x11

namespace native {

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

}  // namespace native
}  // namespace vcl::platform
