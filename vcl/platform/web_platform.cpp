// The layer's surface, input and cursor in a web page, through emscripten's HTML5 API. The page
// is the screen: the canvas covers it at the device's pixel ratio, black where no form is.
// Built only by emscripten (the desktop build takes sdl_platform.cpp instead).
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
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
// An area of them as the canvas takes them. Written whole before each use, so never cleared:
// clearing it as a vector does (1.9 MB for the first frame at 800 x 600) took milliseconds of
// the first frame, in code the browser has not optimised yet.
std::unique_ptr<std::uint32_t[]> rgba;
std::size_t rgbaSize = 0;
std::deque<Event> pending;
double wheelDistance = 0;  // CSS pixels scrolled toward the user not yet a whole notch

// clang-format off
EM_JS(void, SetPageTitle, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(double, PixelRatio, (), { return window.devicePixelRatio || 1; });

// What the page's language writes between whole and decimal part (Czech: a comma), as the
// page's loader learnt it from the browser while the module downloaded (loader.js); nothing when
// it could not say.
EM_JS(void, WriteDecimalSeparator, (char* out, int size), {
  var separator = Module.tarvelioDecimal;
  stringToUTF8(typeof separator === 'string' ? separator : "", out, size);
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

// The loop, turned by the page: a turn runs as soon as an event comes (inside the browser's
// task that brought it, so a resize is repainted before the browser shows the page again), and
// when the wait a turn asked for is over. At rest nothing runs: no timer is set.
LoopTurn loopTurn;
bool turning = false;
bool mainReturned = false;
std::string pageTitle;

// clang-format off
EM_JS(void, ScheduleTurn, (int ms), {
  clearTimeout(Module.tarvelioTurn);
  Module.tarvelioTurn = setTimeout(function () { Module.tarvelioTurn = 0; _tarvelio_turn(); }, ms);
});

EM_JS(void, CancelTurn, (), {
  clearTimeout(Module.tarvelioTurn);
  Module.tarvelioTurn = 0;
});

// Once main() has returned, the runtime lives on by this hold; a turn lets go of it while it
// runs, so that the program's exit() in it ends the program as it would inside main(). The
// exit then unwinds to the browser's event handler (the page takes that for no error).
EM_JS(void, HoldRuntime, (int hold), { runtimeKeepaliveCounter += hold ? 1 : -1; });
// clang-format on

void EndProgram(void* status) {
  emscripten_force_exit(static_cast<int>(reinterpret_cast<std::intptr_t>(status)));
}

void TurnNow() {
  if (turning || ended || !loopTurn) return;
  turning = true;
  CancelTurn();
  if (mainReturned) HoldRuntime(0);
  std::optional<int> wait;
  bool failed = false;
  try {
    // Events that come during a turn (the focus moved by its own publishing) get one more.
    do {
      Event first;
      const bool got = WaitEvent(first, 0);
      wait = loopTurn(got ? &first : nullptr);
    } while (wait && !pending.empty());
  } catch (const std::exception& e) {
    // main() is no longer there to report it: reported as it would, in the page's box.
    ShowErrorBox(pageTitle, e.what());
    wait = std::nullopt;
    failed = true;
  }
  if (mainReturned) HoldRuntime(1);
  turning = false;
  if (wait) {
    if (*wait >= 0) ScheduleTurn(*wait);
    return;
  }
  // The end, from a task of its own: exit() unwinds by a JavaScript exception.
  ended = true;
  pending.clear();
  emscripten_async_call(EndProgram, reinterpret_cast<void*>(static_cast<std::intptr_t>(failed)), 0);
}

void Push(const Event& event) {
  if (ended) return;
  pending.push_back(event);
  TurnNow();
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
  pageTitle = title;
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
    const std::size_t size = static_cast<std::size_t>(area.width) * area.height;
    if (size > rgbaSize) {
      rgba.reset(new std::uint32_t[size]);
      rgbaSize = size;
    }
    std::uint32_t* out = rgba.get();
    for (int y = 0; y < area.height; ++y) {
      const std::uint32_t* in =
          image.data() + static_cast<std::size_t>(area.top + y) * screen.width + area.left;
      for (int x = 0; x < area.width; ++x) {
        const std::uint32_t p = in[x];
        *out++ = 0xFF000000U | ((p & 0xFFU) << 16) | (p & 0xFF00U) | ((p >> 16) & 0xFFU);
      }
    }
    PutRgba(rgba.get(), area.left, area.top, area.width, area.height, screen.width, screen.height);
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

// Only what has come: the page never blocks (RunLoop).
bool WaitEvent(Event& event, int /*timeoutMs*/) {
  if (pending.empty()) return false;
  event = pending.front();
  pending.pop_front();
  if (event.type == EventType::ScreenResized) {
    screen = Rect{0, 0, event.width, event.height};
  }
  return true;
}

void RunLoop(const LoopTurn& turn) {
  loopTurn = turn;
  TurnNow();
  // main() returns no further: the page keeps the program alive, and the turns run from its
  // events.
  if (ended) return;
  mainReturned = true;
  emscripten_exit_with_live_runtime();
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

// The turn a wait asked for (ScheduleTurn), as _tarvelio_turn.
extern "C" EMSCRIPTEN_KEEPALIVE void tarvelio_turn() {
  vcl::platform::TurnNow();
}

// The page's accessible elements call this (as _tarvelio_accessible_action): index -1 is the
// canvas, action 0 a press, 1 a new value, 2 the focus.
extern "C" EMSCRIPTEN_KEEPALIVE void tarvelio_accessible_action(int index, int action, int value) {
  vcl::platform::AccessibleActionFromPage(index, action, value);
}
