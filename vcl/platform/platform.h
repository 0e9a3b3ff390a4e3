#pragma once

#include <span>
#include <string>

#include "vcl/application_icon.h"
#include "vcl/compositor.h"
#include "vcl/geometry.h"
#include "vcl/input.h"

// The one seam between the component layer and the system. The platform provides exactly what
// cannot be done without it:
//   - the one native window (the surface) on the display, its size and its changes;
//   - input events, the pointer's shape, and the modal error box (declared below);
//   - audio output: the sound channel declared in vcl/sound.h is implemented here.
// Everything else (pictures, fonts, painting, window descriptions) is the layer's own code.
//
// Nothing in this header names SDL or Xlib, and no file outside vcl/platform/ includes either.
// The implementation is on SDL2, and it also links libX11 directly, for what SDL does not
// expose (error handling, the desktop's scale, icons in several sizes).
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

// Settles what the media library would otherwise decide for the whole process: it reaches no
// message bus (which could start a bus daemon and write under the home folder) and installs no
// signal handlers of its own, and SIGTERM and SIGINT end the process at once with status 0,
// also while it waits on a display that does not answer (a signal ignored by the parent stays
// ignored). The program calls it first thing; the display and the sound call it before they
// start, in case it was not. It acts once.
void PrepareProcess();

// Opens the display. Throws Exception when there is none.
void Initialize();
bool Initialized();

// Opens the surface, hidden, on the display that holds the pointer (the first display when
// that is unknown), titled and with the icon given in all its sizes (the window manager picks).
// Returns its size. Throws Exception when there is no window or no surface to draw into (a display
// of a depth we cannot draw on).
Rect OpenSurface(const std::string& title, std::span<const IconImage> icons);
// Maps the surface and gives it the keyboard focus.
void ShowSurface();
// Composes the given areas of the layers (bottom first) into the surface and shows them.
void Present(std::span<const Layer> layers, std::span<const Rect> areas);

// The desktop's text scaling (its Xft.dpi over 96), 1 where it sets none. Call after Initialize.
double DesktopScale();

// The decimal separator of the user's language where the platform knows it better than the C
// library's locale (a browser's language); empty where the locale is the one to follow.
std::string DecimalSeparator();

// Waits at most timeoutMs (-1: for ever); false when nothing came.
bool WaitEvent(Event& event, int timeoutMs);

void SetCursor(TCursor cursor);

// A modal error box; false when none can be shown (no display).
bool ShowErrorBox(const std::string& title, const std::string& message);

}  // namespace vcl::platform
