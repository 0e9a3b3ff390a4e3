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
std::deque<Event> pending;

// clang-format off
EM_JS(void, SetPageTitle, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(double, PixelRatio, (), { return window.devicePixelRatio || 1; });

// What the page's language writes between whole and decimal part (Czech: a comma), as the
// browser's own number formatting says; nothing when it cannot say.
EM_JS(void, WriteDecimalSeparator, (char* out, int size), {
  var separator = "";
  try {
    var parts = new Intl.NumberFormat(navigator.language).formatToParts(1.5);
    for (var i = 0; i < parts.length; i++) {
      if (parts[i].type === 'decimal') separator = parts[i].value;
    }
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

// Xrgb pixels (0x00RRGGBB, little-endian in memory: B, G, R, x) to the canvas's RGBA.
EM_JS(void, PutPixels, (const void* pixels, int stride, int left, int top, int width, int height), {
  const canvas = document.getElementById('canvas');
  const context = canvas.getContext('2d', {alpha: false});
  const image = context.createImageData(width, height);
  const out = image.data;
  let o = 0;
  for (let y = 0; y < height; ++y) {
    let i = pixels + ((top + y) * stride + left) * 4;
    for (let x = 0; x < width; ++x, i += 4, o += 4) {
      out[o] = HEAPU8[i + 2];
      out[o + 1] = HEAPU8[i + 1];
      out[o + 2] = HEAPU8[i];
      out[o + 3] = 255;
    }
  }
  context.putImageData(image, left, top);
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
  if (!ended) pending.push_back(event);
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

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* /*data*/) {
  Event event;
  event.position = ToSurface(e->targetX, e->targetY);
  event.button = TranslateButton(e->button);
  event.ctrl = e->ctrlKey != 0;
  event.alt = e->altKey != 0;
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      event.type = EventType::MouseDown;
      break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      event.type = EventType::MouseUp;
      break;
    case EMSCRIPTEN_EVENT_MOUSELEAVE:
      event.type = EventType::MouseLeave;
      break;
    default:
      event.type = EventType::MouseMove;
      break;
  }
  Push(event);
  return EM_TRUE;
}

EM_BOOL OnWheel(int /*type*/, const EmscriptenWheelEvent* e, void* /*data*/) {
  // Ctrl+wheel is the browser's own zoom; the page follows it through its new size.
  if (e->mouse.ctrlKey != 0 || e->deltaY == 0) return EM_FALSE;
  Event event;
  event.type = EventType::MouseWheel;
  event.position = ToSurface(e->mouse.targetX, e->mouse.targetY);
  event.wheel = e->deltaY < 0 ? 1 : -1;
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

EM_BOOL OnResize(int /*type*/, const EmscriptenUiEvent* /*e*/, void* /*data*/) {
  const Rect size = PageSize();
  FitCanvasToPage(size.width, size.height);
  Event event;
  event.type = EventType::ScreenResized;
  event.width = size.width;
  event.height = size.height;
  Push(event);
  return EM_FALSE;
}

void ListenTo(bool on) {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  // Moves and releases over the whole window, so a drag keeps the pointer wherever it goes.
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, on ? OnMouse : nullptr);
  emscripten_set_mouseup_callback(window, nullptr, EM_TRUE, on ? OnMouse : nullptr);
  emscripten_set_mousemove_callback(window, nullptr, EM_TRUE, on ? OnMouse : nullptr);
  emscripten_set_mouseleave_callback(kCanvas, nullptr, EM_TRUE, on ? OnMouse : nullptr);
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

void ShowAreas(std::span<const Rect> areas) {
  if (ended || image.size() != static_cast<std::size_t>(screen.width) * screen.height) return;
  const Rect whole{0, 0, screen.width, screen.height};
  for (const Rect& requested : areas) {
    const Rect area = requested.Intersected(whole);
    if (area.Empty()) continue;
    PutPixels(image.data(), screen.width, area.left, area.top, area.width, area.height);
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
// event handlers above in between.
bool WaitEvent(Event& event, int timeoutMs) {
  const double deadline = emscripten_get_now() + timeoutMs;
  while (pending.empty()) {
    if (timeoutMs == 0) return false;
    const double left = deadline - emscripten_get_now();
    if (timeoutMs > 0 && left <= 0) return false;
    emscripten_sleep(timeoutMs < 0 ? 10 : static_cast<unsigned>(std::clamp(left, 1.0, 10.0)));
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
