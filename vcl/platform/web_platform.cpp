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
#include <string>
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
  Push(event);
  return KeyTakenFromBrowser(event.key) ? EM_TRUE : EM_FALSE;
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

// The accessible page: beside the canvas, visually hidden elements built from the layer's
// description, one a control in the keyboard's order, and a live region. Their actions come back
// as AccessibleAction events, naming the item by its place in the last description published.
std::vector<std::string> publishedIds;

void AccessibleActionFromPage(int index, int action, int value) {
  if (action < 0 || action > static_cast<int>(Event::Action::Focus)) return;
  Event event;
  event.type = EventType::AccessibleAction;
  event.action = static_cast<Event::Action>(action);
  event.value = value;
  if (index >= 0) {
    if (static_cast<std::size_t>(index) >= publishedIds.size()) return;
    event.target = publishedIds[static_cast<std::size_t>(index)];
  }
  Push(event);
}

// clang-format off
// The elements stay in the page's layout (so that the browser's accessibility tree and the
// keyboard's order keep them) but take no space and show nothing: the canvas draws the focus.
// The canvas leaves the keyboard's order to them; a click still focuses it.
EM_JS(void, BeginAccessiblePage, (const char* summary, const char* live), {
  var canvas = document.getElementById('canvas');
  var root = document.getElementById('access');
  if (!root) {
    root = document.createElement('div');
    root.id = 'access';
    root.style.cssText = 'position:absolute;left:0;top:0;width:1px;height:1px;overflow:hidden;' +
      'clip-path:inset(50%);white-space:nowrap';
    var items = document.createElement('div');
    items.id = 'access-items';
    var region = document.createElement('div');
    region.id = 'access-live';
    region.setAttribute('role', 'status');
    region.setAttribute('aria-live', 'polite');
    region.setAttribute('aria-atomic', 'true');
    root.appendChild(items);
    root.appendChild(region);
    canvas.after(root);
    canvas.tabIndex = -1;
    canvas.setAttribute('role', 'img');
    canvas.addEventListener('focus', function () { _tarvelio_accessible_action(-1, 2, 0); });
    Module['tarvelioAccess'] = {items: [], seen: 0};
  }
  canvas.setAttribute('aria-label', UTF8ToString(summary));
  var region = document.getElementById('access-live');
  var text = UTF8ToString(live);
  // Set only when it changes: each setting is announced.
  if (region.textContent !== text) region.textContent = text;
  Module['tarvelioAccess'].seen = 0;
});

// Item `index` of the description: reused while it keeps its id and role, so the focus stays on it.
EM_JS(void, PutAccessibleItem, (int index, const char* id, int slider, const char* name,
                                const char* valueText, int min, int max, int value), {
  var state = Module['tarvelioAccess'];
  var items = document.getElementById('access-items');
  var key = UTF8ToString(id) + (slider ? '/slider' : '/button');
  var element = state.items[index];
  if (!element || element.dataset.key !== key) {
    if (slider) {
      element = document.createElement('input');
      element.type = 'range';
      element.step = 1;
      // A screen reader's own adjustment arrives as input; the arrow keys never get here, as
      // the program takes them at the window and moves the slider itself.
      element.addEventListener('input', function () {
        _tarvelio_accessible_action(Number(element.dataset.index), 1, Number(element.value));
      });
    } else {
      element = document.createElement('button');
      element.type = 'button';
      element.addEventListener('click', function () {
        _tarvelio_accessible_action(Number(element.dataset.index), 0, 0);
      });
    }
    element.addEventListener('focus', function () {
      _tarvelio_accessible_action(Number(element.dataset.index), 2, 0);
    });
    element.dataset.key = key;
    if (state.items[index]) {
      items.replaceChild(element, state.items[index]);
    } else {
      items.appendChild(element);
    }
    state.items[index] = element;
  }
  element.dataset.index = index;
  var label = UTF8ToString(name);
  if (slider) {
    element.setAttribute('aria-label', label);
    element.min = min;
    element.max = max;
    if (Number(element.value) !== value) element.value = value;
    element.setAttribute('aria-valuetext', UTF8ToString(valueText));
  } else if (element.textContent !== label) {
    element.textContent = label;
  }
  state.seen = index + 1;
});

EM_JS(void, EndAccessiblePage, (), {
  var state = Module['tarvelioAccess'];
  while (state.items.length > state.seen) state.items.pop().remove();
});

EM_JS(void, RemoveAccessiblePage, (), {
  var root = document.getElementById('access');
  if (root) root.remove();
});
// clang-format on

// The program ends by exit() on every way out (the audio output stops itself): let go of the input,
// and leave the page black.
void EndOnPage() {
  ended = true;
  pending.clear();
  ListenTo(false);
  RemoveAccessiblePage();
  publishedIds.clear();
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

bool TakesAccessibility() {
  return true;
}

void PublishAccessibility(const AccessibilityDescription& description) {
  if (ended) return;
  BeginAccessiblePage(description.summary.c_str(), description.liveText.c_str());
  publishedIds.clear();
  for (const AccessibleItem& item : description.items) {
    PutAccessibleItem(static_cast<int>(publishedIds.size()), item.id.c_str(),
                      item.role == AccessibleItem::Role::Slider ? 1 : 0, item.name.c_str(),
                      item.valueText.c_str(), item.min, item.max, item.value);
    publishedIds.push_back(item.id);
  }
  EndAccessiblePage();
}

bool ShowErrorBox(const std::string& title, const std::string& message) {
  ShowReportOnPage(title.c_str(), message.c_str());
  return true;
}

}  // namespace vcl::platform

// The page's accessible elements call this (as _tarvelio_accessible_action): index -1 is the
// canvas, action 0 a press, 1 a new value, 2 the focus.
extern "C" EMSCRIPTEN_KEEPALIVE void tarvelio_accessible_action(int index, int action, int value) {
  vcl::platform::AccessibleActionFromPage(index, action, value);
}
