// The Linux desktop beneath SDL: Wayland where the session has it, X11 otherwise (and for the
// error box wherever an X server answers, XWayland included).
#include "vcl/platform/sdl_native.h"
#include "vcl/platform/sdl_surface.h"
#include "vcl/platform/wayland_native.h"
#include "vcl/platform/x11_native.h"

namespace vcl::platform::native {

void ChooseDriver() {
  wayland::ChooseDriver();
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
