// Input and window events from SDL, in the layer's terms.
#include <SDL.h>

#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "vcl/platform/platform.h"
#include "vcl/platform/sdl/sdl_loop_tasks.h"
#include "vcl/platform/sdl/sdl_native.h"
#include "vcl/platform/sdl/sdl_surface.h"

namespace vcl::platform {

namespace {

Key TranslateKey(SDL_Keycode key) {
  struct Entry {
    SDL_Keycode sdl;
    Key key;
  };
  // SDL names the keypad keys by their digits whatever NumLock says; they move the slider
  // as the keys printed on them do. One key a line, so that keys are added without moving the
  // others.
  // clang-format off
  static constexpr std::array<Entry, 27> kKeys{{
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
      {SDLK_c, Key::C},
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
  if (button == SDL_BUTTON_LEFT) return MouseButton::Left;
  return MouseButton::Other;
}

// The window manager hands us the focus through WM_TAKE_FOCUS: take it, or the keys go nowhere.
bool TranslateWindowEvent(const SDL_WindowEvent& w, Event& out) {
  switch (w.event) {
    case SDL_WINDOWEVENT_TAKE_FOCUS:
      if (sdl::Surface() != nullptr) SDL_SetWindowInputFocus(sdl::Surface());
      out.type = EventType::FocusGained;
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      out.type = EventType::FocusGained;
      return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      out.type = EventType::FocusLost;
      return true;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
      out.type = EventType::Hidden;
      return true;
    case SDL_WINDOWEVENT_CLOSE:
      out.type = EventType::CloseRequest;
      return true;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      out.type = EventType::Exposed;
      return true;
    case SDL_WINDOWEVENT_RESIZED:
      // Before the size change that follows it: a Wayland surface moved to an output of another
      // scale, or the output's scale changed.
      if (const std::optional<double> scale = native::TakeScaleChange()) {
        out.type = EventType::ScaleChanged;
        out.scale = *scale;
        return true;
      }
      return false;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // The event's own size is SDL's window coordinates, not the pixels the layer composes.
      out.type = EventType::ScreenResized;
      if (sdl::Surface() == nullptr) return false;
      SDL_GetWindowSizeInPixels(sdl::Surface(), &out.width, &out.height);
      return true;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
    case SDL_WINDOWEVENT_MOVED:
      sdl::FitToDisplay();
      return false;
    case SDL_WINDOWEVENT_LEAVE:
      out.type = EventType::MouseLeave;
      return true;
    default:
      return false;
  }
}

// SDL's own idea of the mouse's buttons, followed from its events (each one a change of it).
// SDL 2.26 ignores a press of a button it believes held, and a button released while the
// surface was minimised never told it so: the first press after the restore would be lost
// (the close icon took two clicks). The window system's own report of that press stands in.
Uint32 sdlButtons = 0;

Uint32 SdlButtonBit(MouseButton button) {
  switch (button) {
    case MouseButton::Left:
      return SDL_BUTTON(SDL_BUTTON_LEFT);
    case MouseButton::Middle:
      return SDL_BUTTON(SDL_BUTTON_MIDDLE);
    case MouseButton::Right:
      return SDL_BUTTON(SDL_BUTTON_RIGHT);
    case MouseButton::Other:
      break;
  }
  return 0;
}

bool TranslateSystemEvent(const SDL_SysWMmsg& message, Event& out) {
  if (!native::TranslateSystemEvent(message, out)) return false;
  if (out.type != EventType::MouseDown) return true;
  // SDL's own press follows unless it drops it: pass this one on only then.
  return (sdlButtons & SdlButtonBit(out.button)) != 0;
}

// SDL's window coordinates in the surface's pixels.
Point InPixels(int x, int y) {
  const double ratio = sdl::PixelRatio();
  if (ratio == 1.0) return {x, y};
  return {static_cast<int>(std::lround(x * ratio)), static_cast<int>(std::lround(y * ratio))};
}

// A finger on a touchscreen comes as SDL's emulated mouse. It reaches as far as in the page: a
// fingertip covers about 34 logical pixels across.
void DescribePointer(Uint32 source, Event& out) {
  if (source != SDL_TOUCH_MOUSEID) return;
  out.pointer = PointerKind::Touch;
  out.reach = static_cast<int>(std::lround(34 * sdl::PixelRatio()));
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
      sdl::FitToDisplay();
      return false;
    case SDL_SYSWMEVENT:
      return e.syswm.msg != nullptr && TranslateSystemEvent(*e.syswm.msg, out);
    case SDL_MOUSEMOTION:
      out.type = EventType::MouseMove;
      out.position = InPixels(e.motion.x, e.motion.y);
      DescribePointer(e.motion.which, out);
      return true;
    case SDL_FINGERUP:
      // After the emulated release: a lifted finger no longer points anywhere.
      out.type = EventType::MouseLeave;
      out.pointer = PointerKind::Touch;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
      out.position = InPixels(e.button.x, e.button.y);
      out.button = TranslateButton(e.button.button);
      DescribePointer(e.button.which, out);
      // A finger's emulated mouse is a source of SDL's own, with buttons of its own.
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button <= 32) {
        const Uint32 bit = SDL_BUTTON(e.button.button);
        sdlButtons = e.type == SDL_MOUSEBUTTONDOWN ? sdlButtons | bit : sdlButtons & ~bit;
      }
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

// Waits at most timeoutMs (-1: for ever, 0: not at all) for an event that means something to
// the layer; false when none came. Loop tasks run here, as they arrive.
bool WaitEvent(Event& event, int timeoutMs) {
  SDL_Event e;
  for (;;) {
    if (native::TakeSurfaceLost()) {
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
    // Something done here or not used at all: with a finite wait, let the turn look at its timers
    // again.
    if (timeoutMs > 0) return false;
  }
}

}  // namespace

// Each turn gets the event that ended the wait and every one queued behind it.
void RunLoop(const LoopTurn& turn) {
  std::vector<Event> events;
  while (const std::optional<int> wait = turn(events)) {
    events.clear();
    Event event;
    if (!WaitEvent(event, *wait)) continue;
    events.push_back(std::move(event));
    while (WaitEvent(event, 0)) events.push_back(std::move(event));
  }
}

}  // namespace vcl::platform
