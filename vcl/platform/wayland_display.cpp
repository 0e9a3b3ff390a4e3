// The surface on a Wayland compositor: SDL's Wayland driver chosen where the session has one,
// the surface named for the dock, full screen by the compositor and drawn at the output's scale.
#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "vcl/platform/sdl_surface.h"
#include "vcl/platform/wayland_buffers.h"
#include "vcl/platform/wayland_native.h"

namespace vcl::platform::wayland {

namespace {

SDL_Window* window = nullptr;
double reportedScale = 1.0;  // the scale the layer last heard of

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool Active() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::string_view(driver) == "wayland";
}

void ChooseDriver() {
  // SDL 2.26 prefers X11, which a Wayland desktop serves through XWayland: scaled there by the
  // compositor (blurry at scale 2) or, on KWin, drawn at twice the output's size. X11 stays
  // where the compositor cannot be reached. SDL_VIDEODRIVER in the environment outranks this.
  if (Set("WAYLAND_DISPLAY")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, Set("DISPLAY") ? "wayland,x11" : "wayland");
  }
  // The application id is how a dock finds the launcher (cz.lumiraks.Tarvelio.desktop), its name
  // and its icon. SDL 2.26 has no hint for it, only this variable, read when the driver starts.
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "cz.lumiraks.Tarvelio", 1);
  // A borderless full-screen surface needs no decorations, and libdecor would load a toolkit's
  // plugin to draw none.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
}

Uint32 SurfaceFlags() {
  return SDL_WINDOW_ALLOW_HIGHDPI;
}

void Attach(SDL_Window* surface) {
  window = surface;
  AttachBuffers(surface);
  reportedScale = SurfaceScale();
}

void AskFullScreen() {
  // Asked while hidden, it goes with the toplevel when SDL creates it on showing: the compositor
  // sizes the surface (configure) on the output it starts on.
  if (window != nullptr) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

double SurfaceScale() {
  return sdl::PixelRatio();
}

std::optional<double> TakeScaleChange() {
  if (!Active() || window == nullptr) return std::nullopt;
  const double scale = SurfaceScale();
  if (scale == reportedScale) return std::nullopt;
  reportedScale = scale;
  return scale;
}

}  // namespace vcl::platform::wayland
