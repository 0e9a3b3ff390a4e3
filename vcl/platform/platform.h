#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vcl/geometry.h"
#include "vcl/input.h"

// The one seam between the component layer and the system. The platform is below the layer: it
// knows a window, input, pixels to show, the pointer's shape, the error box and an audio output
// (vcl/platform/audio_output.h), all in its own plain terms, and nothing of forms, controls,
// pictures, fonts or sounds. It includes no header of the layer but the value types (geometry,
// colour, input, Exception) and links none of its libraries; the layer adapts to it.
//
// The program has one native window, the surface: full screen on one display. The forms are
// layers the component layer composes into the surface's pixels, so the system sees a single
// window that covers the desktop, its panels included.
//
// Backends, each a set of files in this folder named by its prefix:
//   - the desktop on Linux: SDL2 (sdl_*) for the window, input, cursors and audio, with Xlib
//     (x11_*) for what SDL does not reach (error handling, the desktop's scale, full screen,
//     icons in several sizes) and POSIX (posix_*) for the process;
//   - the browser (web_*): the page is the screen, through emscripten's HTML5 API and Web Audio;
//   - Windows: SDL2 again (sdl_*), with Win32 (win_*) in place of Xlib and POSIX.
// The SDL files reach the system-specific ones through sdl_native.h.
namespace vcl::platform {

enum class EventType {
  MouseMove,
  MouseDown,
  MouseUp,
  MouseWheel,
  MouseLeave,      // the pointer left the surface, or a pen or finger lifted (neither hovers)
  PressCancelled,  // the system took the press over (a finger's gesture): it ends, no click
  KeyDown,
  KeyUp,
  AccessibleAction,  // a screen reader or the page's own controls acted on an item
  FocusGained,
  FocusLost,      // another program has the keyboard; a press held meanwhile is over
  Hidden,         // the surface was minimised or unmapped; so is a press held meanwhile
  CloseRequest,   // the window manager's close, or the window destroyed from outside
  Exposed,        // the whole surface needs showing again
  ScreenResized,  // the surface has a new size (the display changed)
  ScaleChanged,   // the desktop's text scaling changed (a monitor of another DPI), to `scale`
  Quit,
};

struct Event {
  EventType type = EventType::Quit;
  Point position{};  // surface coordinates; may lie outside it while a button is held
  MouseButton button = MouseButton::Left;  // Other for any but the three usual ones
  int wheel = 0;                           // notches, positive away from the user
  Key key = Key::Other;
  bool alt = false;
  bool ctrl = false;  // keys and the wheel
  int width = 0;      // ScreenResized: the surface's new size
  int height = 0;
  // Pointer events: what points, and for a coarse pointer (a finger) how many surface pixels a
  // fingertip covers, the least a target should measure for it; 0 for a precise pointer.
  PointerKind pointer = PointerKind::Mouse;
  int reach = 0;
  double scale = 1.0;  // ScaleChanged: the desktop's new scaling
  // AccessibleAction: what was asked of the item of that id (AccessibleItem::id); `value` is the
  // new value of a SetValue. Focus with an empty id: the surface itself has the focus.
  enum class Action { Press, SetValue, Focus };
  Action action = Action::Press;
  std::string target;
  int value = 0;
};

// One size of an icon, with transparency: rows top first, one 0xAARRGGBB value per pixel, not
// premultiplied.
struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

// Pixels the platform lends for composing into: rows top first, `stride` values apart, one
// 0x00RRGGBB value per pixel. Valid until the next call that shows, resizes or closes.
struct PixelBuffer {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// How windows that are not maximised are sized on this screen.
struct Scaling {
  enum class Mode {
    Desktop,  // at the desktop's text scaling, `scale`
    Fill,     // as large as fits: the screen is the page the program runs in
  };
  Mode mode = Mode::Desktop;
  double scale = 1.0;
};

// Settles what the media library would otherwise decide for the whole process: it reaches no
// message bus (which could start a bus daemon and write under the home folder) and installs no
// signal handlers of its own, and SIGTERM and SIGINT end the process at once with status 0,
// also while it waits on a display that does not answer (a signal ignored by the parent stays
// ignored). The program calls it first thing; the display and the audio output call it before they
// start, in case it was not. It acts once.
void PrepareProcess();

// Opens the display. Throws Exception when there is none.
void Initialize();

// Opens the surface, hidden, on the display that holds the pointer (the first display when
// that is unknown), titled and with the icon given in all its sizes (the window manager picks).
// Returns its size. Throws Exception when there is no window or no surface to draw into (a display
// of a depth we cannot draw on).
Rect OpenSurface(const std::string& title, std::span<const IconImage> icons);
// Maps the surface and gives it the keyboard focus.
void ShowSurface();
// The surface's pixels, as large as the surface, to compose into; empty when there is no
// surface. Where the display's own pixels are of another format the buffer stands in for them.
PixelBuffer SurfacePixels();
// Shows these areas of what was composed into SurfacePixels().
void ShowAreas(std::span<const Rect> areas);

// How windows are sized on this display (the desktop's text scaling: Xft.dpi over 96). Call
// after Initialize.
Scaling DisplayScaling();

// The decimal separator of the user's language where the platform knows it better than the C
// library's locale (a browser's language); empty where the locale is the one to follow.
std::string DecimalSeparator();

// Waits at most timeoutMs (-1: for ever); false when nothing came.
bool WaitEvent(Event& event, int timeoutMs);

// One turn of the program's loop: it handles the event that ended the wait (null when the wait
// ran out) and whatever else has come (WaitEvent with no wait), runs what is due and repaints.
// It says how long the next wait may last (-1: until an event), or nothing once the program is
// over.
using LoopTurn = std::function<std::optional<int>(const Event* first)>;
// Runs the turns until the program is over. A desktop program blocks in between, and this
// returns at the end. A page must give the browser its thread back between turns: there this
// does not return — the turns run from the page's events and timers, and after the last one the
// page ends the program (as exit() does).
void RunLoop(const LoopTurn& turn);

void SetCursor(TCursor cursor);

// What the surface shows, told to assistive technology (a screen reader, a switch, the keyboard of
// a page). The layer describes its controls in plain terms; where the system's accessibility
// reaches a program through this seam (the page, which builds a parallel tree of its own
// elements from it), actions on the items come back as AccessibleAction events. The desktop
// backends ignore it: there a screen reader talks to programs over the session's accessibility
// bus (AT-SPI), which the program does not join.
struct AccessibleItem {
  enum class Role { Slider, Button };
  Role role = Role::Button;
  std::string id;  // stable for the run; AccessibleAction events name it
  std::string name;
  // Sliders: the range, the value, and the value as it should be read out ("20 °C").
  std::string valueText;
  int min = 0;
  int max = 0;
  int value = 0;
  bool operator==(const AccessibleItem&) const = default;
};

struct AccessibilityDescription {
  std::string summary;                // what the surface shows, in a sentence or two
  std::vector<AccessibleItem> items;  // in the order the keyboard visits them
  // Said once when it changes: the outcome of the user's last settled change.
  std::string liveText;
  bool operator==(const AccessibilityDescription&) const = default;
};

void PublishAccessibility(const AccessibilityDescription& description);
// Whether a published description reaches anyone here; where not, the layer builds none.
bool TakesAccessibility();

// A modal error box; false when none can be shown (no display).
bool ShowErrorBox(const std::string& title, const std::string& message);

}  // namespace vcl::platform
