#include "vcl/platform/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <array>
#include <cstddef>
#include <vector>

namespace vcl::platform::x11 {

namespace {

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

X11Window Find(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return {};
  }
  return {info.info.x11.display, info.info.x11.window};
}

// The largest property the server takes in one request, in 32-bit units (with the
// BIG-REQUESTS extension far more than the 256 kB of the core protocol).
std::size_t MaxPropertyLength(Display* display) {
  long units = XExtendedMaxRequestSize(display);
  if (units == 0) units = XMaxRequestSize(display);
  constexpr long kRequestHeader = 6;  // ChangeProperty's own fields
  return units > kRequestHeader ? static_cast<std::size_t>(units - kRequestHeader) : 0;
}

}  // namespace

bool SetWindowClass(SDL_Window* window) {
  const X11Window x = Find(window);
  if (x.display == nullptr) return false;
  std::array<char, 9> name{"tarvelio"};
  std::array<char, 9> type{"Tarvelio"};
  XClassHint hint{name.data(), type.data()};
  XSetClassHint(x.display, x.window, &hint);
  return true;
}

bool SetWindowIcons(SDL_Window* window, std::span<const IconImage> icons) {
  const X11Window x = Find(window);
  if (x.display == nullptr) return false;
  // Format 32 properties travel as C longs on the client side, whatever their width.
  std::vector<unsigned long> data;
  const std::size_t limit = MaxPropertyLength(x.display);
  for (const IconImage& icon : icons) {
    const std::size_t length = 2 + icon.argb.size();
    if (data.size() + length > limit) continue;  // a smaller size may still fit
    data.push_back(static_cast<unsigned long>(icon.width));
    data.push_back(static_cast<unsigned long>(icon.height));
    data.insert(data.end(), icon.argb.begin(), icon.argb.end());
  }
  if (data.empty()) return true;
  const Atom property = XInternAtom(x.display, "_NET_WM_ICON", False);
  XChangeProperty(x.display, x.window, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
  XFlush(x.display);
  return true;
}

}  // namespace vcl::platform::x11
