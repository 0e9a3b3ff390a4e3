// How the desktop names and pictures the surface: WM_CLASS and _NET_WM_ICON, which SDL sets only
// in part (SDL_SetWindowIcon takes one picture).
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <array>
#include <cstddef>
#include <vector>

#include "vcl/platform/x11/x11_connection.h"
#include "vcl/platform/x11/x11_native.h"

namespace vcl::platform {

namespace {

// The largest property the server takes in one request, in 32-bit units (with the
// BIG-REQUESTS extension far more than the 256 kB of the core protocol).
std::size_t MaxPropertyLength(Display* display) {
  long units = XExtendedMaxRequestSize(display);
  if (units == 0) units = XMaxRequestSize(display);
  constexpr long kRequestHeader = 6;  // ChangeProperty's own fields
  return units > kRequestHeader ? static_cast<std::size_t>(units - kRequestHeader) : 0;
}

// WM_CLASS "tarvelio", "Tarvelio", whatever the executable is called, so the desktop's launcher
// (StartupWMClass) and the running windows are one entry.
void SetWindowClass(Display* display, Window window) {
  std::array<char, 9> name{"tarvelio"};
  std::array<char, 9> type{"Tarvelio"};
  XClassHint hint{name.data(), type.data()};
  XSetClassHint(display, window, &hint);
}

// All sizes, with alpha; the window manager picks the one it needs.
void SetWindowIcons(Display* display, Window window, std::span<const IconImage> icons) {
  // Format 32 properties travel as C longs on the client side, whatever their width.
  std::vector<unsigned long> data;
  const std::size_t limit = MaxPropertyLength(display);
  for (const IconImage& icon : icons) {
    const std::size_t length = 2 + icon.argb.size();
    if (data.size() + length > limit) continue;  // a smaller size may still fit
    data.push_back(static_cast<unsigned long>(icon.width));
    data.push_back(static_cast<unsigned long>(icon.height));
    data.insert(data.end(), icon.argb.begin(), icon.argb.end());
  }
  if (data.empty()) return;
  const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
  XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
}

}  // namespace

namespace x11 {

bool DescribeSurface(std::span<const IconImage> icons) {
  Display* display = x11::Connection();
  const Window window = x11::SurfaceWindow();
  if (display == nullptr || window == 0) return false;
  SetWindowClass(display, window);
  SetWindowIcons(display, window, icons);
  XFlush(display);
  return true;
}

}  // namespace x11
}  // namespace vcl::platform
