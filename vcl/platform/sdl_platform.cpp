// The layer's windows, input, cursors and message box on SDL2.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "vcl/exception.h"
#include "vcl/platform/platform.h"
#include "vcl/platform/x11_window.h"

namespace vcl::platform {

namespace {

bool initialized = false;

Key TranslateKey(SDL_Keycode key) {
  struct Entry {
    SDL_Keycode sdl;
    Key key;
  };
  static constexpr std::array<Entry, 14> kKeys{{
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
  }};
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

bool TranslateWindowEvent(const SDL_WindowEvent& w, Event& out) {
  out.window = w.windowID;
  switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_TAKE_FOCUS:
      out.type = EventType::FocusGained;
      return true;
    case SDL_WINDOWEVENT_CLOSE:
      out.type = EventType::CloseRequest;
      return true;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      out.type = EventType::Exposed;
      return true;
    case SDL_WINDOWEVENT_LEAVE:
      out.type = EventType::MouseLeave;
      return true;
    default:
      return false;
  }
}

bool Translate(const SDL_Event& e, Event& out) {
  out = Event{};
  switch (e.type) {
    case SDL_QUIT:
      out.type = EventType::Quit;
      return true;
    case SDL_WINDOWEVENT:
      return TranslateWindowEvent(e.window, out);
    case SDL_MOUSEMOTION:
      out.type = EventType::MouseMove;
      out.window = e.motion.windowID;
      out.position = {e.motion.x, e.motion.y};
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
      out.window = e.button.windowID;
      out.position = {e.button.x, e.button.y};
      out.button = TranslateButton(e.button.button);
      return true;
    case SDL_MOUSEWHEEL:
      out.type = EventType::MouseWheel;
      out.window = e.wheel.windowID;
      out.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      return out.wheel != 0;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
      out.window = e.key.windowID;
      out.key = TranslateKey(e.key.keysym.sym);
      out.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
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

}  // namespace

void Initialize() {
  if (initialized) return;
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
  initialized = true;
}

bool Initialized() {
  return initialized;
}

Rect DisplayBounds() {
  SDL_Rect r{0, 0, 1024, 768};
  SDL_GetDisplayBounds(0, &r);
  return {r.x, r.y, r.w, r.h};
}

WindowId CreateWindow(const WindowOptions& options) {
  Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
  if (!options.inTaskbar) flags |= SDL_WINDOW_SKIP_TASKBAR;
  SDL_Window* window =
      SDL_CreateWindow(options.title.c_str(), options.bounds.left, options.bounds.top,
                       options.bounds.width, options.bounds.height, flags);
  if (window == nullptr) throw Exception(std::string("Cannot create a window: ") + SDL_GetError());
  x11::SetWindowClass(window);
  return SDL_GetWindowID(window);
}

void DestroyWindow(WindowId id) {
  if (SDL_Window* window = SDL_GetWindowFromID(id)) SDL_DestroyWindow(window);
}

void ShowWindow(WindowId id) {
  if (SDL_Window* window = SDL_GetWindowFromID(id)) SDL_ShowWindow(window);
}

void HideWindow(WindowId id) {
  if (SDL_Window* window = SDL_GetWindowFromID(id)) SDL_HideWindow(window);
}

void RaiseAndFocus(WindowId id) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return;
  SDL_RaiseWindow(window);
  SDL_SetWindowInputFocus(window);  // fails harmlessly where there is no focus to give
}

void SetWindowIcon(WindowId id, std::span<const IconImage> icons) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr || icons.empty()) return;
  if (x11::SetWindowIcons(window, icons)) return;
  // Elsewhere SDL takes one picture: the largest, for the system to scale down.
  const IconImage& icon = icons.front();
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon.argb.data()), icon.width,
                                         icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

void Present(WindowId id, const Canvas& frame, std::span<const Rect> areas) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return;
  SDL_Surface* target = SDL_GetWindowSurface(window);
  SDL_Surface* source = SurfaceOf(frame);
  if (target == nullptr || source == nullptr) {
    SDL_FreeSurface(source);
    return;
  }
  // The window surface may be of another depth (16-bit displays): the blit converts.
  std::vector<SDL_Rect> rects;
  rects.reserve(areas.size());
  for (const Rect& a : areas) {
    SDL_Rect r{a.left, a.top, a.width, a.height};
    SDL_BlitSurface(source, &r, target, &r);
    rects.push_back({a.left, a.top, a.width, a.height});
  }
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
}

bool WaitEvent(Event& event, int timeoutMs) {
  SDL_Event e;
  for (;;) {
    int got = 0;
    if (timeoutMs == 0) {
      got = SDL_PollEvent(&e);
    } else if (timeoutMs < 0) {
      got = SDL_WaitEvent(&e);
    } else {
      got = SDL_WaitEventTimeout(&e, timeoutMs);
    }
    if (got == 0) return false;
    if (Translate(e, event)) return true;
    // Something we do not use: with a finite wait, let the caller look at its timers again.
    if (timeoutMs > 0) return false;
  }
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
