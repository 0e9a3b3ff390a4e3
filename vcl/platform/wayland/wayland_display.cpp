// The surface on a Wayland compositor: SDL's Wayland driver chosen where the session has one,
// the surface named for the dock, full screen by the compositor and drawn at the output's scale.
#include <SDL.h>
#include <strings.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "vcl/platform/sdl/sdl_surface.h"
#include "vcl/platform/wayland/wayland_buffers.h"
#include "vcl/platform/wayland/wayland_native.h"

namespace vcl::platform::wayland {

namespace {

bool askedAlone = false;     // SDL_VIDEODRIVER names Wayland and nothing else
double reportedScale = 1.0;  // the scale the layer last heard of

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

void OnGlobal(void* data, wl_registry* /*registry*/, std::uint32_t /*name*/, const char* interface,
              std::uint32_t /*version*/) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
}
void OnGlobalRemoved(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}
constexpr wl_registry_listener kRegistry{OnGlobal, OnGlobalRemoved};

enum class Compositor { Unreachable, WithoutSeat, Usable };

// SDL 2.26 reads the seat while its Wayland driver starts, unchecked: on a compositor that has
// none (weston's headless backend, a kiosk without input devices) the start crashed inside SDL.
// A connection of our own asks first; it costs a round trip.
Compositor Probe() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return Compositor::Unreachable;
  bool seat = false;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &seat);
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return Compositor::Unreachable;
  return seat ? Compositor::Usable : Compositor::WithoutSeat;
}

constexpr const char* kNoSeat = "the Wayland compositor offers no seat (wl_seat)";

}  // namespace

bool Active() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::string_view(driver) == "wayland";
}

void ChooseDriver() {
  // The application id is how a dock finds the launcher (cz.lumiraks.Tarvelio.desktop), its name
  // and its icon. SDL 2.26 has no hint for it, only this variable, read when the driver starts.
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "cz.lumiraks.Tarvelio", 1);
  // A borderless full-screen surface needs no decorations, and libdecor would load a toolkit's
  // plugin to draw none.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && *asked != '\0') {
    askedAlone = strcasecmp(asked, "wayland") == 0;
    // Taken as it stands, but for the crash.
    if (askedAlone && Probe() == Compositor::WithoutSeat) {
      throw StartFailure(Failure::NoDisplay, kNoSeat);
    }
    return;
  }
  if (!Set("WAYLAND_DISPLAY")) return;
  // SDL 2.26 prefers X11, which a Wayland desktop serves through XWayland: scaled there by the
  // compositor (blurry at scale 2) or, on KWin, drawn at twice the output's size. X11 stays
  // where the compositor cannot be used.
  switch (Probe()) {
    case Compositor::Usable:
      SDL_SetHint(SDL_HINT_VIDEODRIVER, Set("DISPLAY") ? "wayland,x11" : "wayland");
      break;
    case Compositor::WithoutSeat:
      if (!Set("DISPLAY")) throw StartFailure(Failure::NoDisplay, kNoSeat);
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
      break;
    case Compositor::Unreachable:
      // SDL tries it and says why it could not.
      break;
  }
}

bool AskedAlone() {
  return askedAlone;
}

Uint32 SurfaceFlags() {
  return SDL_WINDOW_ALLOW_HIGHDPI;
}

void Attach(SDL_Window* surface) {
  AttachBuffers(surface);
  reportedScale = sdl::PixelRatio();
}

void AskFullScreen() {
  // Asked while hidden, it goes with the toplevel when SDL creates it on showing: the compositor
  // sizes the surface (configure) on the output it starts on.
  SDL_SetWindowFullscreen(sdl::Surface(), SDL_WINDOW_FULLSCREEN_DESKTOP);
}

std::optional<double> TakeScaleChange() {
  if (!Active() || sdl::Surface() == nullptr) return std::nullopt;
  const double scale = sdl::PixelRatio();
  if (scale == reportedScale) return std::nullopt;
  reportedScale = scale;
  return scale;
}

// The compositor shows the pixels from buffers of our own and keeps the surface: no background
// to paint, no raw events to read, no loss SDL would not report.
const native::WindowSystem kWindowSystem{
    .prepareSurface = SurfaceFlags,
    .attach =
        [](SDL_Window* surface) {
          Attach(surface);
          return true;
        },
    .showComposed = ShowComposed,
    // A dock finds the launcher, its name and icon by the surface's application id, which
    // ChooseDriver settled; no protocol of Debian 12's compositors takes a window's own icon.
    .describeSurface = [](std::span<const IconImage> /*icons*/) { return true; },
    .askFullScreen = AskFullScreen,
    .setBackground = [](std::uint32_t /*pixel*/) { return false; },
    .showBackground = [](std::span<const Rect> /*areas*/) {},
    // The output's scale, which the surface's pixels over its logical size are.
    .desktopScale = sdl::PixelRatio,
    .takeScaleChange = TakeScaleChange,
    .takeSurfaceLost = [] { return false; },
    .translateSystemEvent = [](const SDL_SysWMmsg& /*message*/, Event& /*out*/) { return false; },
};

}  // namespace vcl::platform::wayland
