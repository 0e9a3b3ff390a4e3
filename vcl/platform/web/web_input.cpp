// The page's input as events: the pointer and the page's captions switch (web_input.js), the
// wheel, the keys, the focus and the page's size through emscripten's HTML5 API.
// Built only by emscripten (the desktop build takes sdl_events.cpp instead).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <string_view>

#include "vcl/platform/platform.h"
#include "vcl/platform/web/web_page.h"
#include "vcl/platform/web/web_protocol.h"

extern "C" {
void tarvelio_listen_to_pointers(int on);
void tarvelio_listen_to_captions_switch(int on);
}

namespace vcl::platform {

namespace {

constexpr const char* kCanvas = "#canvas";

double wheelDistance = 0;  // CSS pixels scrolled toward the user not yet a whole notch

Point ToSurface(double cssX, double cssY) {
  const double ratio = web::PixelRatio();
  return {static_cast<int>(std::floor(cssX * ratio)), static_cast<int>(std::floor(cssY * ratio))};
}

MouseButton TranslateButton(int button) {
  switch (button) {
    case 0:
      return MouseButton::Left;
    case 1:
      return MouseButton::Middle;
    case 2:
      return MouseButton::Right;
    default:
      return MouseButton::Other;
  }
}

// The wheel by distance: a mouse's notch scrolls 100 CSS pixels (3 lines, or a page), a
// touchpad the same in many small steps; the slider moves a notch for each whole 100.
EM_BOOL OnWheel(int /*type*/, const EmscriptenWheelEvent* e, void* /*data*/) {
  // Ctrl+wheel is the browser's own zoom; the page follows it through its new size.
  if (e->mouse.ctrlKey != 0 || e->deltaY == 0) return EM_FALSE;
  constexpr double kNotch = 100;
  double distance = e->deltaY;
  if (e->deltaMode == DOM_DELTA_LINE) distance *= kNotch / 3;
  if (e->deltaMode == DOM_DELTA_PAGE) distance *= kNotch;
  // A turn the other way starts afresh.
  if ((distance > 0) != (wheelDistance > 0)) wheelDistance = 0;
  wheelDistance += distance;
  const int notches = static_cast<int>(std::trunc(wheelDistance / kNotch));
  if (notches == 0) return EM_TRUE;
  wheelDistance -= notches * kNotch;
  Event event;
  event.type = EventType::MouseWheel;
  event.position = ToSurface(e->mouse.targetX, e->mouse.targetY);
  event.wheel = -notches;  // away from the user is positive
  web::Push(event);
  return EM_TRUE;
}

Key TranslateKey(std::string_view key) {
  struct Entry {
    std::string_view name;
    Key key;
  };
  static constexpr Entry kKeys[] = {
      {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right}, {"ArrowUp", Key::Up},
      {"ArrowDown", Key::Down}, {"PageUp", Key::PageUp},    {"PageDown", Key::PageDown},
      {"Home", Key::Home},      {"End", Key::End},          {"Tab", Key::Tab},
      {"F4", Key::F4},
  };
  // A letter by what it writes, Shift or Caps Lock or not.
  if (key == "c" || key == "C") return Key::C;
  for (const Entry& entry : kKeys) {
    if (entry.name == key) return entry.key;
  }
  return Key::Other;
}

// The keys the program acts on are its own; Tab is also the browser's, which moves the focus
// through the page's accessible elements and out of the page.
bool KeyTakenFromBrowser(Key key) {
  return key != Key::Other && key != Key::Tab;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* /*data*/) {
  const std::string_view name(e->key);
  // Zoom and full screen stay the browser's: the scale follows the page's size and pixel ratio.
  const bool browsers =
      name == "F11" ||
      (e->ctrlKey != 0 && (name == "+" || name == "-" || name == "=" || name == "0"));
  if (browsers) return EM_FALSE;
  Event event;
  event.type = type == EMSCRIPTEN_EVENT_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
  event.key = TranslateKey(name);
  event.alt = e->altKey != 0;
  event.ctrl = e->ctrlKey != 0;
  // Ctrl+C copies; with Alt or Meta (Command on a Mac) a letter is the browser's or the
  // system's. Such a C stays theirs, and is no C to the program (the event has no Meta to tell).
  if (event.key == Key::C && (event.alt || event.ctrl || e->metaKey != 0)) event.key = Key::Other;
  web::Push(event);
  return KeyTakenFromBrowser(event.key) ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnFocus(int /*type*/, const EmscriptenFocusEvent* /*e*/, void* /*data*/) {
  Event event;
  event.type = EventType::FocusGained;
  web::Push(event);
  return EM_FALSE;
}

// The canvas keeps its size until the picture for the new one is put (web_surface.js).
EM_BOOL OnResize(int /*type*/, const EmscriptenUiEvent* /*e*/, void* /*data*/) {
  const Rect size = web::PageSize();
  Event event;
  event.type = EventType::ScreenResized;
  event.width = size.width;
  event.height = size.height;
  web::Push(event);
  return EM_FALSE;
}

// A pointer event from the page's listeners (web_input.js), the button as the DOM numbers it.
void PointerFromPage(int type, Point position, int button, int kind, int reach, bool ctrl,
                     bool alt) {
  Event event;
  switch (static_cast<web::PagePointerEvent>(type)) {
    case web::PagePointerEvent::Move:
      event.type = EventType::MouseMove;
      break;
    case web::PagePointerEvent::Press:
      event.type = EventType::MouseDown;
      break;
    case web::PagePointerEvent::Release:
      event.type = EventType::MouseUp;
      break;
    case web::PagePointerEvent::Leave:
      event.type = EventType::MouseLeave;
      break;
    case web::PagePointerEvent::Cancel:
      event.type = EventType::PressCancelled;
      break;
    default:
      return;
  }
  event.position = position;
  event.button = TranslateButton(button);
  switch (static_cast<web::PagePointerKind>(kind)) {
    case web::PagePointerKind::Touch:
      event.pointer = PointerKind::Touch;
      break;
    case web::PagePointerKind::Pen:
      event.pointer = PointerKind::Pen;
      break;
    default:
      event.pointer = PointerKind::Mouse;
      break;
  }
  event.reach = reach;
  event.ctrl = ctrl;
  event.alt = alt;
  web::Push(event);
}

}  // namespace

void web::ListenToPage(bool on) {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  tarvelio_listen_to_pointers(on ? 1 : 0);
  tarvelio_listen_to_captions_switch(on ? 1 : 0);
  emscripten_set_wheel_callback(kCanvas, nullptr, EM_TRUE, on ? OnWheel : nullptr);
  emscripten_set_keydown_callback(window, nullptr, EM_TRUE, on ? OnKey : nullptr);
  emscripten_set_keyup_callback(window, nullptr, EM_TRUE, on ? OnKey : nullptr);
  emscripten_set_focus_callback(window, nullptr, EM_TRUE, on ? OnFocus : nullptr);
  emscripten_set_resize_callback(window, nullptr, EM_TRUE, on ? OnResize : nullptr);
}

}  // namespace vcl::platform

extern "C" EMSCRIPTEN_KEEPALIVE void tarvelio_pointer(int type, int x, int y, int button, int kind,
                                                      int reach, int ctrl, int alt) {
  vcl::platform::PointerFromPage(type, {x, y}, button, kind, reach, ctrl != 0, alt != 0);
}

// The page's captions switch was pressed (web_input.js).
extern "C" EMSCRIPTEN_KEEPALIVE void tarvelio_toggle_captions() {
  vcl::platform::Event event;
  event.type = vcl::platform::EventType::ToggleCaptions;
  vcl::platform::web::Push(event);
}
