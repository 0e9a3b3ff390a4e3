// The Linux desktop beneath SDL: Wayland where the session has it, X11 otherwise (and for the
// error box wherever an X server answers, XWayland included). Each is built in only where the
// build asked for it (TARVELIO_X11, TARVELIO_WAYLAND); SDL's video runs on either without its
// calls, drawing through SDL's window surface.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "vcl/platform/linux/linux_native.h"
#include "vcl/platform/sdl/sdl_native.h"
#ifdef TARVELIO_WAYLAND
#include "vcl/platform/wayland/wayland_native.h"
#endif
#ifdef TARVELIO_X11
#include "vcl/platform/x11/x11_error_box.h"
#include "vcl/platform/x11/x11_native.h"
#endif

namespace vcl::platform::native {

namespace {

// Where SDL runs on a driver none of whose calls are built in: SDL's window surface shows the
// pixels, and the desktop says nothing SDL does not.
const WindowSystem kSdlAlone{
    .prepareSurface = [] { return Uint32{0}; },
    .attach = [](SDL_Window* /*surface*/) { return false; },
    .showComposed = [](std::span<const Rect> /*areas*/, const ComposePart& /*compose*/) {},
    .describeSurface = [](std::span<const IconImage> /*icons*/) { return false; },
    .askFullScreen = [] {},
    .setBackground = [](std::uint32_t /*pixel*/) { return false; },
    .showBackground = [](std::span<const Rect> /*areas*/) {},
    .desktopScale = [] { return 1.0; },
    .takeScaleChange = []() -> std::optional<double> { return std::nullopt; },
    .takeSurfaceLost = [] { return false; },
    .translateSystemEvent = [](const SDL_SysWMmsg& /*message*/, Event& /*out*/) { return false; },
};

// Settled once SDL's video has started (StartVideo).
const WindowSystem* windowSystem = &kSdlAlone;

const WindowSystem& ForDriver([[maybe_unused]] std::string_view driver) {
#ifdef TARVELIO_WAYLAND
  if (driver == "wayland") return wayland::kWindowSystem;
#endif
#ifdef TARVELIO_X11
  // Each of X11's calls does nothing where SDL runs on another driver (offscreen, dummy).
  return x11::kWindowSystem;
#else
  return kSdlAlone;
#endif
}

}  // namespace

void ChooseDriver() {
#ifdef TARVELIO_WAYLAND
  wayland::ChooseDriver();
#endif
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
  if (started == 0) {
    const char* driver = SDL_GetCurrentVideoDriver();
    windowSystem = &ForDriver(driver != nullptr ? driver : "");
  }
  return started;
}

// Xlib's handlers are the process's, for the error box's connection as much as SDL's.
void GuardErrors() {
#ifdef TARVELIO_X11
  x11::GuardErrors();
#endif
}

Uint32 PrepareSurface() {
  return windowSystem->prepareSurface();
}

bool Attach(SDL_Window* surface) {
  return windowSystem->attach(surface);
}

void ShowComposed(std::span<const Rect> areas, const ComposePart& compose) {
  windowSystem->showComposed(areas, compose);
}

bool DescribeSurface(std::span<const IconImage> icons) {
  return windowSystem->describeSurface(icons);
}

void AskFullScreen() {
  windowSystem->askFullScreen();
}

bool SetBackground(std::uint32_t pixel) {
  return windowSystem->setBackground(pixel);
}

void ShowBackground(std::span<const Rect> areas) {
  windowSystem->showBackground(areas);
}

double DesktopScale() {
  return windowSystem->desktopScale();
}

std::optional<double> TakeScaleChange() {
  return windowSystem->takeScaleChange();
}

bool TakeSurfaceLost() {
  return windowSystem->takeSurfaceLost();
}

bool TranslateSystemEvent(const SDL_SysWMmsg& message, Event& out) {
  return windowSystem->translateSystemEvent(message, out);
}

// X's box wherever an X server answers, XWayland included; without X11's calls the report goes
// to standard error alone.
bool ShowErrorBox([[maybe_unused]] const std::string& title,
                  [[maybe_unused]] const std::string& message) {
#ifdef TARVELIO_X11
  return x11::ShowErrorBox(title, message);
#else
  return false;
#endif
}

// X has no box without a display, and a display that failed SDL may not answer the box either;
// but where only Wayland was asked for and failed, the X server beside it (XWayland) shows it.
bool ShowErrorBoxWithoutDisplay([[maybe_unused]] const std::string& title,
                                [[maybe_unused]] const std::string& message) {
#if defined(TARVELIO_WAYLAND) && defined(TARVELIO_X11)
  return wayland::AskedAlone() && x11::ShowErrorBox(title, message);
#else
  return false;
#endif
}

}  // namespace vcl::platform::native
