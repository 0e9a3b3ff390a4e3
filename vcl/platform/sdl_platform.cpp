// The layer's windows, input, cursors and message box on SDL2.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "vcl/exception.h"
#include "vcl/platform/platform.h"
#include "vcl/platform/sdl_loop_tasks.h"
#include "vcl/platform/x11_guard.h"
#include "vcl/platform/x11_window.h"

namespace vcl::platform {

namespace {

bool initialized = false;
SDL_Window* surface = nullptr;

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

// The display under the surface changed (another resolution, a projector): a window manager
// resizes a full-screen window itself; without one, the surface follows on its own. The size
// change comes back as its own event.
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

Key TranslateKey(SDL_Keycode key) {
  struct Entry {
    SDL_Keycode sdl;
    Key key;
  };
  // SDL names the keypad keys by their digits whatever NumLock says; they move the slider
  // as the keys printed on them do. One key a line, so that keys are added without moving the
  // others.
  // clang-format off
  static constexpr std::array<Entry, 26> kKeys{{
      {SDLK_LEFT, Key::Left},
      {SDLK_RIGHT, Key::Right},
      {SDLK_UP, Key::Up},
      {SDLK_DOWN, Key::Down},
      {SDLK_PAGEUP, Key::PageUp},
      {SDLK_PAGEDOWN, Key::PageDown},
      {SDLK_HOME, Key::Home},
      {SDLK_END, Key::End},
      {SDLK_TAB, Key::Tab},
      {SDLK_F4, Key::F4},
      {SDLK_KP_4, Key::Left},
      {SDLK_KP_6, Key::Right},
      {SDLK_KP_8, Key::Up},
      {SDLK_KP_2, Key::Down},
      {SDLK_KP_7, Key::Home},
      {SDLK_KP_1, Key::End},
      {SDLK_KP_9, Key::PageUp},
      {SDLK_KP_3, Key::PageDown},
      {SDLK_PLUS, Key::Plus},
      {SDLK_KP_PLUS, Key::Plus},
      {SDLK_MINUS, Key::Minus},
      {SDLK_KP_MINUS, Key::Minus},
      {SDLK_EQUALS, Key::Equals},
      {SDLK_0, Key::Zero},
      {SDLK_KP_0, Key::Zero},
      {SDLK_F11, Key::F11},
  }};
  // clang-format on
  for (const Entry& entry : kKeys) {
    if (entry.sdl == key) return entry.key;
  }
  return Key::Other;
}

MouseButton TranslateButton(Uint8 button) {
  if (button == SDL_BUTTON_RIGHT) return MouseButton::Right;
  if (button == SDL_BUTTON_MIDDLE) return MouseButton::Middle;
  return MouseButton::Left;
}

// The window manager hands us the focus through WM_TAKE_FOCUS: take it, or the keys go nowhere.
bool TranslateWindowEvent(const SDL_WindowEvent& w, Event& out) {
  switch (w.event) {
    case SDL_WINDOWEVENT_TAKE_FOCUS:
      if (surface != nullptr) SDL_SetWindowInputFocus(surface);
      out.type = EventType::FocusGained;
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      out.type = EventType::FocusGained;
      return true;
    case SDL_WINDOWEVENT_CLOSE:
      out.type = EventType::CloseRequest;
      return true;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      out.type = EventType::Exposed;
      return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      out.type = EventType::ScreenResized;
      out.width = w.data1;
      out.height = w.data2;
      return true;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
    case SDL_WINDOWEVENT_MOVED:
      FitToDisplay();
      return false;
    case SDL_WINDOWEVENT_LEAVE:
      out.type = EventType::MouseLeave;
      return true;
    default:
      return false;
  }
}

bool TranslateWindowSystemEvent(const SDL_SysWMmsg& message, Event& out) {
  if (x11::IsWindowDestroyed(message)) {
    out.type = EventType::CloseRequest;
    return true;
  }
  // The screen took another size. With one display the surface is the whole screen, and without
  // a window manager nothing else fits it: SDL keeps the display's old bounds. A window manager
  // that keeps the window full screen itself ignores the request. The window's own size change
  // comes back as its own event.
  int width = 0;
  int height = 0;
  if (x11::IsScreenResized(message, width, height) && SDL_GetNumVideoDisplays() == 1) {
    x11::Cover(width, height);
  }
  return false;
}

bool Translate(const SDL_Event& e, Event& out) {
  out = Event{};
  switch (e.type) {
    case SDL_QUIT:
      out.type = EventType::Quit;
      return true;
    case SDL_WINDOWEVENT:
      return TranslateWindowEvent(e.window, out);
    case SDL_DISPLAYEVENT:
      FitToDisplay();
      return false;
    case SDL_SYSWMEVENT:
      return e.syswm.msg != nullptr && TranslateWindowSystemEvent(*e.syswm.msg, out);
    case SDL_MOUSEMOTION:
      out.type = EventType::MouseMove;
      out.position = {e.motion.x, e.motion.y};
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
      out.position = {e.button.x, e.button.y};
      out.button = TranslateButton(e.button.button);
      return true;
    case SDL_MOUSEWHEEL:
      out.type = EventType::MouseWheel;
      out.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      out.ctrl = (SDL_GetModState() & KMOD_CTRL) != 0;
      return out.wheel != 0;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
      out.key = TranslateKey(e.key.keysym.sym);
      out.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      out.ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
      return true;
    default:
      return false;
  }
}

SDL_Surface* SurfaceOf(const Canvas& canvas) {
  // The canvas outlives the surface, which only borrows its pixels.
  return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Xrgb*>(canvas.Data()), canvas.Width(),
                                            canvas.Height(), 32, canvas.Width() * 4,
                                            SDL_PIXELFORMAT_RGB888);
}

// Every size goes to the window manager, which picks the one it needs; elsewhere SDL takes one
// picture: the largest, for the system to scale down.
void SetIcons(SDL_Window* window, std::span<const IconImage> icons) {
  if (icons.empty() || x11::SetWindowIcons(window, icons)) return;
  const IconImage& icon = icons.front();
  SDL_Surface* picture =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon.argb.data()), icon.width,
                                         icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (picture == nullptr) return;
  SDL_SetWindowIcon(window, picture);
  SDL_FreeSurface(picture);
}

}  // namespace

void Initialize() {
  if (initialized) return;
  PrepareProcess();
  // Without these the first window surface costs far more time and memory, and a borderless
  // window minimises itself when another takes the focus.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "Tarvelio");  // the sound mixer's name for us
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw Exception(std::string("Cannot open the display: ") + SDL_GetError());
  }
  // With no display SDL quietly falls back to drawing nowhere; only accept that when it was
  // asked for by name.
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") &&
      SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw Exception("Cannot open the display: no display is available");
  }
  x11::GuardErrors();
  initialized = true;
}

bool Initialized() {
  return initialized;
}

Rect OpenSurface(const std::string& title, std::span<const IconImage> icons) {
  SDL_Rect bounds{0, 0, 1024, 768};
  SDL_GetDisplayBounds(DisplayOfPointer(), &bounds);
  // Borderless at the display's bounds covers the screen without a window manager; asking for
  // full screen as well (below, before it is shown) makes one put it above its panels.
  surface = SDL_CreateWindow(title.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                             SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (surface == nullptr) throw Exception(std::string("Cannot create a window: ") + SDL_GetError());
  x11::SetWindowClass(surface);
  SetIcons(surface, icons);
  // Asked for now, so that a display we cannot draw on fails the start, not the first frame.
  const SDL_Surface* pixels = SDL_GetWindowSurface(surface);
  if (pixels == nullptr) {
    const std::string reason = SDL_GetError();
    SDL_DestroyWindow(surface);
    surface = nullptr;
    throw Exception("Cannot draw into the window: " + reason);
  }
  x11::Watch(surface);
  // Not SDL's full-screen flag: SDL 2.26 asks for it only once the window is mapped and then
  // waits up to 100 ms for the window to change, which one already at the display's bounds
  // never does, so every start waited that long.
  x11::AskFullScreen();
  return {0, 0, pixels->w, pixels->h};
}

void ShowSurface() {
  if (surface == nullptr) return;
  SDL_ShowWindow(surface);
  SDL_RaiseWindow(surface);
  SDL_SetWindowInputFocus(surface);  // fails harmlessly where there is no focus to give
}

void Present(std::span<const Layer> layers, std::span<const Rect> areas) {
  if (surface == nullptr) return;
  SDL_Surface* target = SDL_GetWindowSurface(surface);
  if (target == nullptr) return;
  std::vector<SDL_Surface*> sources(layers.size(), nullptr);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].canvas != nullptr) sources[i] = SurfaceOf(*layers[i].canvas);
  }
  // The window surface may be of another depth (16-bit displays): blits and fills convert.
  const Rect whole{0, 0, target->w, target->h};
  std::vector<SDL_Rect> shown;
  shown.reserve(areas.size());
  for (const Rect& requested : areas) {
    const Rect area = requested.Intersected(whole);
    if (area.Empty()) continue;
    for (const LayerPart& part : VisibleParts(layers, area)) {
      const Layer& layer = layers[part.layer];
      SDL_Rect to{part.area.left, part.area.top, part.area.width, part.area.height};
      if (layer.canvas == nullptr) {
        SDL_FillRect(target, &to,
                     SDL_MapRGB(target->format, (layer.fill >> 16) & 0xFF, (layer.fill >> 8) & 0xFF,
                                layer.fill & 0xFF));
      } else if (sources[part.layer] != nullptr) {
        SDL_Rect from{to.x - layer.bounds.left, to.y - layer.bounds.top, to.w, to.h};
        SDL_BlitSurface(sources[part.layer], &from, target, &to);
      }
    }
    shown.push_back({area.left, area.top, area.width, area.height});
  }
  for (SDL_Surface* source : sources) SDL_FreeSurface(source);
  if (!shown.empty()) {
    SDL_UpdateWindowSurfaceRects(surface, shown.data(), static_cast<int>(shown.size()));
  }
}

bool WaitEvent(Event& event, int timeoutMs) {
  SDL_Event e;
  for (;;) {
    if (x11::TakeWindowLost()) {
      event = Event{};
      event.type = EventType::CloseRequest;
      return true;
    }
    int got = 0;
    if (timeoutMs == 0) {
      got = SDL_PollEvent(&e);
    } else if (timeoutMs < 0) {
      got = SDL_WaitEvent(&e);
    } else {
      got = SDL_WaitEventTimeout(&e, timeoutMs);
    }
    if (got == 0) return false;
    if (!detail::RunIfLoopTask(e) && Translate(e, event)) return true;
    // Something done here or not used at all: with a finite wait, let the caller look at its timers
    // again.
    if (timeoutMs > 0) return false;
  }
}

double DesktopScale() {
  return x11::DesktopScale();
}

std::string DecimalSeparator() {
  return {};  // the process's locale says it
}

void SetCursor(TCursor cursor) {
  static SDL_Cursor* hand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
  static SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  SDL_Cursor* wanted = cursor == TCursor::crHandPoint ? hand : arrow;
  if (wanted != nullptr && SDL_GetCursor() != wanted) SDL_SetCursor(wanted);
}

bool ShowErrorBox(const std::string& title, const std::string& message) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr) ==
         0;
}

}  // namespace vcl::platform
