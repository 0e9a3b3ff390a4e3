#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "vcl/application_icon.h"
#include "vcl/bitmap.h"
#include "vcl/canvas.h"
#include "vcl/geometry.h"
#include "vcl/input.h"

// The one seam between the component layer and the system. Nothing here names SDL; the
// implementation behind it is the only code that does.
namespace vcl::platform {

using WindowId = std::uint32_t;

enum class EventType {
  MouseMove,
  MouseDown,
  MouseUp,
  MouseWheel,
  MouseLeave,  // the pointer left the window
  KeyDown,
  KeyUp,
  FocusGained,
  CloseRequest,
  Exposed,
  Quit,
};

struct Event {
  EventType type = EventType::Quit;
  WindowId window = 0;
  Point position{};  // client coordinates of `window`
  MouseButton button = MouseButton::Left;
  int wheel = 0;  // notches, positive away from the user
  Key key = Key::Other;
  bool alt = false;
};

struct WindowOptions {
  std::string title;
  Rect bounds;
  bool inTaskbar = true;
};

// Opens the display. Throws Exception when there is none.
void Initialize();
bool Initialized();
Rect DisplayBounds();

WindowId CreateWindow(const WindowOptions& options);  // borderless and hidden; throws Exception
void DestroyWindow(WindowId window);
void ShowWindow(WindowId window);
void HideWindow(WindowId window);
void RaiseAndFocus(WindowId window);
// Every size goes to the window manager, which picks the one it needs; call before the window
// is first shown.
void SetWindowIcon(WindowId window, std::span<const IconImage> icons);
// Shows the given parts of a finished frame; the canvas is the window's client area.
void Present(WindowId window, const Canvas& frame, std::span<const Rect> areas);

// Waits at most timeoutMs (-1: for ever); false when nothing came.
bool WaitEvent(Event& event, int timeoutMs);

void SetCursor(TCursor cursor);

// A modal error box; false when none can be shown (no display).
bool ShowErrorBox(const std::string& title, const std::string& message);

}  // namespace vcl::platform
