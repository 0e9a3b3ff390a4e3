// The layer's surface, input and cursor in a web page, through emscripten's HTML5 API. The page
// is the screen: the canvas covers it at the device's pixel ratio, black where no form is.
// Built only by emscripten (the desktop build takes sdl_platform.cpp instead).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <vector>

#include "vcl/platform/platform.h"

namespace vcl::platform {

namespace {

constexpr const char* kCanvas = "#canvas";

bool initialized = false;
bool ended = false;
Rect screen{};
std::vector<std::uint32_t> image;  // the surface's pixels, composed before they go to the page
std::vector<std::uint32_t> rgba;   // an area of them as the canvas takes them
std::deque<Event> pending;
double wheelDistance = 0;  // CSS pixels scrolled toward the user not yet a whole notch

// clang-format off
EM_JS(void, SetPageTitle, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(double, PixelRatio, (), { return window.devicePixelRatio || 1; });

// What the page's language writes between whole and decimal part (Czech: a comma), as the
// browser's own number formatting says; nothing when it cannot say. One number written out costs
// far less at start-up than a formatter built to take it apart.
EM_JS(void, WriteDecimalSeparator, (char* out, int size), {
  var separator = "";
  try {
    var written = (1.5).toLocaleString(navigator.language);
    separator = written.substring(written.indexOf('1') + 1, written.lastIndexOf('5'));
  } catch (e) {
    separator = "";
  }
  stringToUTF8(separator, out, size);
});

// The canvas takes the whole page in CSS pixels and as many device pixels as they cover.
EM_JS(void, FitCanvasToPage, (int width, int height), {
  const canvas = document.getElementById('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.style.width = window.innerWidth + 'px';
  canvas.style.height = window.innerHeight + 'px';
});

// RGBA pixels, straight from the module's memory, onto the canvas. The canvas takes the
// surface's size here, just before the pixels arrive: a new size clears it, and the picture for
// that size must reach it in the same task, or the page shows a black frame.
EM_JS(void, PutRgba, (const void* pixels, int left, int top, int width, int height,
                      int surfaceWidth, int surfaceHeight), {
  const canvas = document.getElementById('canvas');
  if (canvas.width !== surfaceWidth || canvas.height !== surfaceHeight) {
    canvas.width = surfaceWidth;
    canvas.height = surfaceHeight;
    canvas.style.width = window.innerWidth + 'px';
    canvas.style.height = window.innerHeight + 'px';
  }
  if (!Module.tarvelioContext) {
    Module.tarvelioContext = canvas.getContext('2d', {alpha: false});
  }
  const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
  Module.tarvelioContext.putImageData(new ImageData(bytes, width, height), left, top);
});

EM_JS(void, SetCanvasCursor, (int hand), {
  document.getElementById('canvas').style.cursor = hand ? 'pointer' : 'default';
});

// A tab cannot close itself: the program's end leaves a black page that takes no input.
EM_JS(void, BlackenPage, (), {
  const canvas = document.getElementById('canvas');
  const context = canvas.getContext('2d', {alpha: false});
  context.fillStyle = '#000';
  context.fillRect(0, 0, canvas.width, canvas.height);
  canvas.style.cursor = 'default';
});

// The page's own box, over the canvas, where its loader provides one; the browser's alert else.
EM_JS(void, ShowReportOnPage, (const char* title, const char* text), {
  if (Module['tarvelioReport']) {
    Module['tarvelioReport'](UTF8ToString(title), UTF8ToString(text));
  } else {
    window.alert(UTF8ToString(title) + "\n\n" + UTF8ToString(text));
  }
});
// The loop's wait: a promise the next event resolves, with a timer only when the wait has an
// end (a tooltip or a repeat due), so an idle page wakes for nothing.
EM_ASYNC_JS(void, SleepUntilEvent, (int timeoutMs), {
  await new Promise(function(resolve) {
    let timer = 0;
    Module.tarvelioWake = function() {
      Module.tarvelioWake = null;
      if (timer) clearTimeout(timer);
      resolve();
    };
    if (timeoutMs >= 0) {
      timer = setTimeout(function() {
        timer = 0;
        Module.tarvelioWake();
      }, timeoutMs);
    }
  });
});

// Called while the loop may be waiting; the promise's continuation runs once this call is over.
EM_JS(void, WakeLoop, (), {
  if (Module.tarvelioWake) Module.tarvelioWake();
});

// Pointer Events serve the mouse, a pen and a finger alike (a finger makes no mouse moves).
// One pointer holds the press at a time: a second finger is ignored as a second mouse button
// is; the canvas captures the one that pressed, so its moves and release come wherever it goes.
// Buttons pressed while another is held arrive as moves that name a button: they are presses
// and releases. A pen or a finger does not hover: when it lifts, the pointer leaves. A finger
// covers 34 CSS pixels, the least a target should measure for it.
EM_JS(void, ListenToPointers, (int on), {
  const canvas = document.getElementById('canvas');
  const old = Module.tarvelioPointerListeners;
  if (old) {
    for (const name in old) canvas.removeEventListener(name, old[name]);
    Module.tarvelioPointerListeners = null;
  }
  if (!on) return;
  const kinds = {mouse: 0, pen: 1, touch: 2};
  const bits = [1, 4, 2, 8, 16];  // e.buttons' bit of each e.button
  let holder = null;             // the pointer that pressed, while its press lasts
  const send = function(type, e, button) {
    const kind = kinds[e.pointerType] || 0;
    const ratio = window.devicePixelRatio || 1;
    const rect = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - rect.left) * ratio);
    const y = Math.floor((e.clientY - rect.top) * ratio);
    const reach = kind === 2 ? Math.round(34 * ratio) : 0;
    _tarvelio_pointer(type, x, y, button, kind, reach, e.ctrlKey ? 1 : 0, e.altKey ? 1 : 0);
  };
  const listeners = {
    pointerdown: function(e) {
      e.preventDefault();
      if (holder !== null && e.pointerId !== holder) return;
      if (holder === null) {
        holder = e.pointerId;
        try { canvas.setPointerCapture(e.pointerId); } catch (error) {}
      }
      send(1, e, e.button);
    },
    pointermove: function(e) {
      if (holder !== null && e.pointerId !== holder) return;
      if (holder === null && e.pointerType !== 'mouse' && e.pointerType !== 'pen') return;
      if (e.button >= 0 && e.button < bits.length) {
        send((e.buttons & bits[e.button]) ? 1 : 2, e, e.button);
      } else {
        send(0, e, 0);
      }
    },
    pointerup: function(e) {
      if (e.pointerId !== holder) return;
      e.preventDefault();
      send(2, e, e.button);
      if (e.buttons === 0 || e.pointerType !== 'mouse') {
        holder = null;
        if (e.pointerType !== 'mouse') send(3, e, 0);
      }
    },
    pointercancel: function(e) {
      if (e.pointerId !== holder) return;
      holder = null;
      send(4, e, 0);
      send(3, e, 0);
    },
    pointerleave: function(e) {
      if (holder === null && e.pointerType === 'mouse') send(3, e, 0);
    }
  };
  for (const name in listeners) canvas.addEventListener(name, listeners[name]);
  Module.tarvelioPointerListeners = listeners;
});
// clang-format on

// The page's size in device pixels, as a rectangle at the origin.
Rect PageSize() {
  const double ratio = PixelRatio();
  const int w = EM_ASM_INT({ return window.innerWidth; });
  const int h = EM_ASM_INT({ return window.innerHeight; });
  return {0, 0, static_cast<int>(std::lround(w * ratio)), static_cast<int>(std::lround(h * ratio))};
}

Point ToSurface(double cssX, double cssY) {
  const double ratio = PixelRatio();
  return {static_cast<int>(std::floor(cssX * ratio)), static_cast<int>(std::floor(cssY * ratio))};
}

void Push(const Event& event) {
  if (ended) return;
  pending.push_back(event);
  WakeLoop();
}

MouseButton TranslateButton(unsigned short button) {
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
  Push(event);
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
  for (const Entry& entry : kKeys) {
    if (entry.name == key) return entry.key;
  }
  return Key::Other;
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
  Push(event);
  return event.key != Key::Other ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnFocus(int /*type*/, const EmscriptenFocusEvent* /*e*/, void* /*data*/) {
  Event event;
  event.type = EventType::FocusGained;
  Push(event);
  return EM_FALSE;
}

// The canvas keeps its size until the picture for the new one is put (PutRgba).
EM_BOOL OnResize(int /*type*/, const EmscriptenUiEvent* /*e*/, void* /*data*/) {
  const Rect size = PageSize();
  Event event;
  event.type = EventType::ScreenResized;
  event.width = size.width;
  event.height = size.height;
  Push(event);
  return EM_FALSE;
}

void ListenTo(bool on) {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  ListenToPointers(on ? 1 : 0);
  emscripten_set_wheel_callback(kCanvas, nullptr, EM_TRUE, on ? OnWheel : nullptr);
  emscripten_set_keydown_callback(window, nullptr, EM_TRUE, on ? OnKey : nullptr);
  emscripten_set_keyup_callback(window, nullptr, EM_TRUE, on ? OnKey : nullptr);
  emscripten_set_focus_callback(window, nullptr, EM_TRUE, on ? OnFocus : nullptr);
  emscripten_set_resize_callback(window, nullptr, EM_TRUE, on ? OnResize : nullptr);
}

// The program ends by exit() on every way out (the audio output stops itself): let go of the input,
// and leave the page black.
void EndOnPage() {
  ended = true;
  pending.clear();
  ListenTo(false);
  BlackenPage();
}

}  // namespace

// A pointer event from the page's listeners (ListenToPointers): 0 move, 1 press, 2 release,
// 3 leave, 4 a press the system took over; the button as the DOM numbers it.
extern "C" EMSCRIPTEN_KEEPALIVE void tarvelio_pointer(int type, int x, int y, int button, int kind,
                                                      int reach, int ctrl, int alt) {
  static constexpr EventType kTypes[] = {EventType::MouseMove, EventType::MouseDown,
                                         EventType::MouseUp, EventType::MouseLeave,
                                         EventType::PressCancelled};
  if (type < 0 || type > 4) return;
  Event event;
  event.type = kTypes[type];
  event.position = {x, y};
  event.button = TranslateButton(static_cast<unsigned short>(button));
  event.pointer = kind == 2   ? PointerKind::Touch
                  : kind == 1 ? PointerKind::Pen
                              : PointerKind::Mouse;
  event.reach = reach;
  event.ctrl = ctrl != 0;
  event.alt = alt != 0;
  Push(event);
}

void PrepareProcess() {}

void Initialize() {
  if (initialized) return;
  initialized = true;
  std::atexit(EndOnPage);
}

Rect OpenSurface(const std::string& title, std::span<const IconImage> /*icons*/) {
  SetPageTitle(title.c_str());
  const Rect size = PageSize();
  FitCanvasToPage(size.width, size.height);
  screen = size;
  ListenTo(true);
  return screen;
}

void ShowSurface() {}

PixelBuffer SurfacePixels() {
  if (ended) return {};
  // The page may have changed size since the application last heard: it composes what it knows.
  image.resize(static_cast<std::size_t>(screen.width) * screen.height);
  return {image.data(), screen.width, screen.height, screen.width};
}

// Xrgb (0x00RRGGBB) to the canvas's bytes R, G, B, A: one pass the compiler vectorises, where
// the same loop in JavaScript took the better part of the first frame.
void ShowAreas(std::span<const Rect> areas) {
  if (ended || image.size() != static_cast<std::size_t>(screen.width) * screen.height) return;
  const Rect whole{0, 0, screen.width, screen.height};
  for (const Rect& requested : areas) {
    const Rect area = requested.Intersected(whole);
    if (area.Empty()) continue;
    rgba.resize(static_cast<std::size_t>(area.width) * area.height);
    std::uint32_t* out = rgba.data();
    for (int y = 0; y < area.height; ++y) {
      const std::uint32_t* in =
          image.data() + static_cast<std::size_t>(area.top + y) * screen.width + area.left;
      for (int x = 0; x < area.width; ++x) {
        const std::uint32_t p = in[x];
        *out++ = 0xFF000000U | ((p & 0xFFU) << 16) | (p & 0xFF00U) | ((p >> 16) & 0xFFU);
      }
    }
    PutRgba(rgba.data(), area.left, area.top, area.width, area.height, screen.width, screen.height);
  }
}

// The page is the screen: the main window takes the largest scale that fits it.
Scaling DisplayScaling() {
  return {Scaling::Mode::Fill, 1.0};
}

std::string DecimalSeparator() {
  char separator[16] = {};
  WriteDecimalSeparator(separator, sizeof separator);
  return separator;
}

// The loop waits by yielding to the browser (the build links with ASYNCIFY), which runs the
// event handlers above in between; the first event they push ends the wait.
bool WaitEvent(Event& event, int timeoutMs) {
  const double deadline = emscripten_get_now() + timeoutMs;
  while (pending.empty()) {
    if (timeoutMs == 0) return false;
    const double left = deadline - emscripten_get_now();
    if (timeoutMs > 0 && left <= 0) return false;
    SleepUntilEvent(timeoutMs < 0 ? -1 : static_cast<int>(std::ceil(left)));
  }
  event = pending.front();
  pending.pop_front();
  if (event.type == EventType::ScreenResized) {
    screen = Rect{0, 0, event.width, event.height};
  }
  return true;
}

void SetCursor(TCursor cursor) {
  if (!ended) SetCanvasCursor(cursor == TCursor::crHandPoint ? 1 : 0);
}

bool ShowErrorBox(const std::string& title, const std::string& message) {
  ShowReportOnPage(title.c_str(), message.c_str());
  return true;
}

}  // namespace vcl::platform
