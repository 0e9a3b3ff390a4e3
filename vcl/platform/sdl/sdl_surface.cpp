// The surface on SDL2: the one window, its pixels, the pointer's shape and the error box.
#include "vcl/platform/sdl/sdl_surface.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/platform/platform.h"
#include "vcl/platform/sdl/sdl_native.h"

namespace vcl::platform {

namespace {

bool initialized = false;
SDL_Window* surface = nullptr;
// The system shows the pixels itself (Wayland), not through SDL's window surface.
bool systemPixels = false;
// Where the window's own pixels are not 0x00RRGGBB (a 16-bit display; a 30-bit one through a
// visual with alpha) the layer composes here and the shown areas are converted once.
std::vector<std::uint32_t> stand_in;

// The display the pointer is on: where the teacher started the program.
int DisplayOfPointer() {
  int x = 0;
  int y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds;
    const SDL_Point p{x, y};
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&p, &bounds)) return i;
  }
  return 0;
}

// The desktop picks the size it needs from all of them; elsewhere SDL takes one picture: the
// largest, for the system to scale down.
void SetIcons(std::span<const IconImage> icons) {
  if (native::DescribeSurface(icons) || icons.empty()) return;
  const IconImage& icon = icons.front();
  SDL_Surface* picture =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon.argb.data()), icon.width,
                                         icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (picture == nullptr) return;
  SDL_SetWindowIcon(surface, picture);
  SDL_FreeSurface(picture);
}

// SDL says "Out of memory" for every allocation it could not make (SDL_OutOfMemory): that is
// the process out of memory, which the layer reports as it reports its own, not a display that
// failed.
[[noreturn]] void FailStart(Failure failure, const std::string& reason) {
  if (reason == "Out of memory") throw std::bad_alloc();
  throw StartFailure(failure, reason);
}

bool ComposedInPlace(const SDL_Surface& target) {
  return target.format->format == SDL_PIXELFORMAT_RGB888;
}

}  // namespace

namespace sdl {

SDL_Window* Surface() {
  return surface;
}

// A window manager resizes a full-screen window itself; without one, the surface follows on its
// own. The size change comes back as its own event.
void FitToDisplay() {
  if (surface == nullptr) return;
  const int display = SDL_GetWindowDisplayIndex(surface);
  SDL_Rect bounds;
  if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return;
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  SDL_GetWindowPosition(surface, &x, &y);
  SDL_GetWindowSize(surface, &w, &h);
  if (x != bounds.x || y != bounds.y) SDL_SetWindowPosition(surface, bounds.x, bounds.y);
  if (w != bounds.w || h != bounds.h) SDL_SetWindowSize(surface, bounds.w, bounds.h);
}

double PixelRatio() {
  if (surface == nullptr) return 1.0;
  int logical = 0;
  int pixels = 0;
  int height = 0;
  SDL_GetWindowSize(surface, &logical, &height);
  SDL_GetWindowSizeInPixels(surface, &pixels, &height);
  return logical > 0 && pixels > 0 ? static_cast<double>(pixels) / logical : 1.0;
}

}  // namespace sdl

void Initialize() {
  if (initialized) return;
  PrepareProcess();
  // Without these the first window surface costs far more time and memory, and a borderless
  // window minimises itself when another takes the focus.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "Tarvelio");  // the sound mixer's name for us
  native::ChooseDriver();
  if (native::StartVideo() != 0) {
    FailStart(Failure::NoDisplay, SDL_GetError());
  }
  // With no display SDL quietly falls back to drawing nowhere; only accept that when it was
  // asked for by name.
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") &&
      SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw StartFailure(Failure::NoDisplay, "");
  }
  native::GuardErrors();
  initialized = true;
}

Rect OpenSurface(const std::string& title, std::span<const IconImage> icons) {
  SDL_Rect bounds{0, 0, 1024, 768};
  SDL_GetDisplayBounds(DisplayOfPointer(), &bounds);
  const Uint32 flags = native::PrepareSurface();
  // Borderless at the display's bounds covers the screen without a window manager; asking for
  // full screen as well (below, before it is shown) makes one put it above its panels.
  surface = SDL_CreateWindow(title.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                             SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | flags);
  if (surface == nullptr) FailStart(Failure::NoWindow, SDL_GetError());
  try {
    systemPixels = native::Attach(surface);
  } catch (...) {  // a StartFailure, or no memory
    SDL_DestroyWindow(surface);
    surface = nullptr;
    throw;
  }
  SetIcons(icons);
  // Asked for now, so that a display we cannot draw on fails the start, not the first frame.
  if (!systemPixels && SDL_GetWindowSurface(surface) == nullptr) {
    const std::string reason = SDL_GetError();
    // SDL names no format for pixels it cannot draw (a 30-bit screen with no 32-bit visual).
    const bool unknown = SDL_GetWindowPixelFormat(surface) == SDL_PIXELFORMAT_UNKNOWN;
    SDL_DestroyWindow(surface);
    surface = nullptr;
    FailStart(unknown ? Failure::NoVisual : Failure::NoSurface, reason);
  }
  // Not SDL's full-screen flag: SDL 2.26 asks for it only once the window is mapped and then
  // waits up to 100 ms for the window to change, which one already at the display's bounds
  // never does, so every start waited that long.
  native::AskFullScreen();
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(surface, &width, &height);
  return {0, 0, width, height};
}

void ShowSurface() {
  if (surface == nullptr) return;
  SDL_ShowWindow(surface);
  SDL_RaiseWindow(surface);
  SDL_SetWindowInputFocus(surface);  // fails harmlessly where there is no focus to give
}

void ShowComposed(std::span<const Rect> areas, const ComposePart& compose) {
  if (systemPixels) {
    native::ShowComposed(areas, compose);
    return;
  }
  SDL_Surface* target = surface == nullptr ? nullptr : SDL_GetWindowSurface(surface);
  if (target == nullptr) return;
  const bool inPlace = ComposedInPlace(*target);
  PixelBuffer buffer;
  if (inPlace) {
    stand_in = {};
    buffer = {static_cast<std::uint32_t*>(target->pixels), target->w, target->h, target->pitch / 4};
  } else {
    stand_in.resize(static_cast<std::size_t>(target->w) * target->h);
    buffer = {stand_in.data(), target->w, target->h, target->w};
  }
  const Rect whole{0, 0, target->w, target->h};
  std::vector<SDL_Rect> shown;
  shown.reserve(areas.size());
  for (const Rect& requested : areas) {
    const Rect area = requested.Intersected(whole);
    if (area.Empty()) continue;
    compose(buffer, area);
    if (!inPlace) {
      const std::uint32_t* from =
          stand_in.data() + static_cast<std::ptrdiff_t>(area.top) * target->w + area.left;
      auto* to = static_cast<std::uint8_t*>(target->pixels) +
                 static_cast<std::ptrdiff_t>(area.top) * target->pitch +
                 static_cast<std::ptrdiff_t>(area.left) * target->format->BytesPerPixel;
      SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_RGB888, from, target->w * 4,
                        target->format->format, to, target->pitch);
    }
    shown.push_back({area.left, area.top, area.width, area.height});
  }
  if (!shown.empty()) {
    SDL_UpdateWindowSurfaceRects(surface, shown.data(), static_cast<int>(shown.size()));
  }
}

bool SetSurfaceBackground(std::uint32_t colour) {
  if (systemPixels || surface == nullptr) return false;
  SDL_Surface* target = SDL_GetWindowSurface(surface);
  if (target == nullptr || target->format->palette != nullptr) return false;
  // As ShowComposed would put the colour there: in place, or converted as SDL_ConvertPixels does
  // (fewer bits a channel cut off, an alpha channel opaque).
  const Uint32 pixel =
      SDL_MapRGB(target->format, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
  return native::SetBackground(pixel);
}

void ShowBackground(std::span<const Rect> areas) {
  if (systemPixels || surface == nullptr || areas.empty()) return;
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(surface, &width, &height);
  const Rect whole{0, 0, width, height};
  std::vector<Rect> shown;
  shown.reserve(areas.size());
  for (const Rect& area : areas) {
    const Rect part = area.Intersected(whole);
    if (!part.Empty()) shown.push_back(part);
  }
  native::ShowBackground(shown);
}

Scaling DisplayScaling() {
  return {Scaling::Mode::Desktop, native::DesktopScale()};
}

ReservedEdges ReservedForPage(bool /*captions*/) {
  return {};
}

void SetCursor(TCursor cursor) {
  static SDL_Cursor* hand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
  static SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  SDL_Cursor* wanted = cursor == TCursor::crHandPoint ? hand : arrow;
  if (wanted != nullptr && SDL_GetCursor() != wanted) SDL_SetCursor(wanted);
}

bool ShowErrorBox(const std::string& title, const std::string& message) {
  if (!initialized) return native::ShowErrorBoxWithoutDisplay(title, message);
  // Not SDL's box: on X11 it forks a child that draws with a fixed core font, on Wayland it runs
  // zenity; where the system's own cannot show, the report goes to standard error.
  return native::ShowErrorBox(title, message);
}

}  // namespace vcl::platform
