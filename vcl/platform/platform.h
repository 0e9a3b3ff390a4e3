#pragma once

#include <span>
#include <string>

#include "vcl/bitmap.h"
#include "vcl/compositor.h"
#include "vcl/geometry.h"
#include "vcl/input.h"

// The one seam between the component layer and the system. Nothing here names SDL; the
// implementation behind it is the only code that does.
//
// The program has one native window, the surface: full screen on one display. The forms are
// layers the component layer composes onto it, so the system sees a single window that covers
// the desktop, its panels included.
namespace vcl::platform {

enum class EventType {
  MouseMove,
  MouseDown,
  MouseUp,
  MouseWheel,
  MouseLeave,  // the pointer left the surface
  KeyDown,
  KeyUp,
  FocusGained,
  CloseRequest,   // the window manager's close, or the window destroyed from outside
  Exposed,        // the whole surface needs showing again
  ScreenResized,  // the surface has a new size (the display changed)
  Quit,
};

struct Event {
  EventType type = EventType::Quit;
  Point position{};  // surface coordinates; may lie outside it while a button is held
  MouseButton button = MouseButton::Left;
  int wheel = 0;  // notches, positive away from the user
  Key key = Key::Other;
  bool alt = false;
  bool ctrl = false;  // keys and the wheel
  int width = 0;      // ScreenResized: the surface's new size
  int height = 0;
};

// Opens the display. Throws Exception when there is none.
void Initialize();
bool Initialized();

// Opens the surface, hidden, on the display that holds the pointer (the first display when
// that is unknown), titled and with the icon given. Returns its size. Throws Exception when
// there is no window or no surface to draw into (a display of a depth we cannot draw on).
Rect OpenSurface(const std::string& title, const Bitmap& icon);
// Maps the surface and gives it the keyboard focus.
void ShowSurface();
// Composes the given areas of the layers (bottom first) into the surface and shows them.
void Present(std::span<const Layer> layers, std::span<const Rect> areas);

// The desktop's text scaling (its Xft.dpi over 96), 1 where it sets none. Call after Initialize.
double DesktopScale();

// Waits at most timeoutMs (-1: for ever); false when nothing came.
bool WaitEvent(Event& event, int timeoutMs);

void SetCursor(TCursor cursor);

// A modal error box; false when none can be shown (no display).
bool ShowErrorBox(const std::string& title, const std::string& message);

}  // namespace vcl::platform
