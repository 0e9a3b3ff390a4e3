// The Linux desktop beneath SDL: Wayland where the session has it, X11 otherwise (and for the
// error box wherever an X server answers, XWayland included).
#include <cstdlib>
#include <optional>
#include <string>

#include "vcl/platform/sdl/sdl_native.h"
#include "vcl/platform/sdl/sdl_surface.h"
#include "vcl/platform/wayland/wayland_native.h"
#include "vcl/platform/x11/x11_native.h"

namespace vcl::platform::native {

void ChooseDriver() {
  wayland::ChooseDriver();
}

// SDL's X11 driver opens an input method as it starts (XOpenIM), for text input the program
// never takes: it reads keys, which SDL takes from the key codes and the keyboard map. Without an
// input method server that is libX11's own, which reads and parses the locale's whole Compose
// table (5 700 lines for the UTF-8 locales) on every start: 55 % of the start's instructions (49
// of 89 million, callgrind), and at 1920 x 1080 the start to the first frame took 26-28 ms with
// the table empty against 32-34 ms (medians of 21). An empty table loses only Compose and
// dead-key sequences in SDL's text events, which the program ignores; an input method server
// named in XMODIFIERS is reached as before, and /dev/null is no regular file, so libX11 writes no
// cache of it. Set for the start alone: nothing the process runs later inherits it. (On Wayland,
// xkbcommon reads the same variable if the keyboard's map arrives while SDL starts.)
int StartVideo() {
  const char* inherited = std::getenv("XCOMPOSEFILE");
  const std::optional<std::string> kept =
      inherited != nullptr ? std::optional<std::string>(inherited) : std::nullopt;
  setenv("XCOMPOSEFILE", "/dev/null", 1);
  const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (kept) {
    setenv("XCOMPOSEFILE", kept->c_str(), 1);
  } else {
    unsetenv("XCOMPOSEFILE");
  }
  return started;
}

void GuardErrors() {
  x11::GuardErrors();
}

Uint32 PrepareSurface() {
  if (wayland::Active()) return wayland::SurfaceFlags();
  x11::PrepareSurface();
  return 0;
}

bool Attach(SDL_Window* surface) {
  if (wayland::Active()) {
    wayland::Attach(surface);
    return true;
  }
  x11::Attach(surface);
  return false;
}

void ShowComposed(std::span<const Rect> areas, const ComposePart& compose) {
  wayland::ShowComposed(areas, compose);
}

// A Wayland dock finds the launcher, its name and icon by the surface's application id, which
// ChooseDriver settled; no protocol of Debian 12's compositors takes a window's own icon.
bool DescribeSurface(std::span<const IconImage> icons) {
  return wayland::Active() || x11::DescribeSurface(icons);
}

void AskFullScreen() {
  if (wayland::Active()) {
    wayland::AskFullScreen();
  } else {
    x11::AskFullScreen();
  }
}

bool SetBackground(std::uint32_t pixel) {
  return x11::SetBackground(pixel);
}

void ShowBackground(std::span<const Rect> areas) {
  x11::ShowBackground(areas);
}

double DesktopScale() {
  // On Wayland the output's scale, which the surface's pixels over its logical size are.
  return wayland::Active() ? sdl::PixelRatio() : x11::DesktopScale();
}

std::optional<double> TakeScaleChange() {
  return wayland::TakeScaleChange();
}

bool TakeSurfaceLost() {
  return x11::TakeSurfaceLost();
}

bool TranslateSystemEvent(const SDL_SysWMmsg& message, Event& out) {
  return x11::TranslateSystemEvent(message, out);
}

bool ShowErrorBox(const std::string& title, const std::string& message) {
  return x11::ShowErrorBox(title, message);
}

// X has no box without a display, and a display that failed SDL may not answer the box either;
// but where only Wayland was asked for and failed, the X server beside it (XWayland) shows it.
bool ShowErrorBoxWithoutDisplay(const std::string& title, const std::string& message) {
  return wayland::AskedAlone() && x11::ShowErrorBox(title, message);
}

}  // namespace vcl::platform::native
