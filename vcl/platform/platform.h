#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vcl/geometry.h"
#include "vcl/input.h"

// The contract between the component layer and a system: everything a backend supplies, in one
// place. A new system is a new folder beside this file whose files define every function below,
// listed for its build in its files.cmake (included by files.cmake here); nothing above this
// folder changes.
//
// The platform is below the layer: it knows a window, input, pixels to show, the pointer's shape,
// the error box and an audio output, all in its own plain terms, and nothing of forms, controls,
// pictures, fonts or sounds. It includes no header of the layer but the value types (geometry,
// input) and links none of its libraries; it words nothing for the user either (a failure is a
// kind and the system's reason, which the layer puts in Czech). scripts/lint.sh checks the
// includes both ways.
//
// The program has one native window, the surface: full screen on one display. The forms are
// layers the component layer composes into the surface's pixels, so the system sees a single
// window that covers the desktop, its panels included.
//
// The backends, and the folders that supply each group below:
//
//   group                 Linux desktop               Windows                  the page
//   process               sdl/, linux/                sdl/, win32/             web/ (web_loop)
//   screen and surface    sdl/, linux/ (picks one     sdl/, win32/             web/ (web_surface)
//                         of x11/ and wayland/)
//   events and loop       sdl/                        sdl/                     web/ (web_input,
//                                                                              web_loop)
//   audio output          sdl/                        sdl/                     web/
//   text and locale       linux/                      win32/                   web/ (web_surface)
//   accessibility         desktop/ (none)             desktop/ (none)          web/ (web_access)
//   resources that come   desktop/ (every one is      desktop/                 web/
//   later                 inside the program)                                  (web_resources)
//
// A backend on SDL shares sdl/ and desktop/ and writes only the process's own part, the locale
// and what SDL does not reach, the functions of sdl/sdl_native.h (choosing the video driver,
// guarding the window system's errors, preparing, attaching and describing the surface, its
// pixels where SDL's window surface will not do, full screen, the desktop's scale, a surface
// lost, the system's own events and error boxes): on Linux linux/, which takes the calls of the
// window system SDL's video started on, x11/ (Xlib) or wayland/, from one table of each
// (linux/linux_native.h), each folder built only where the build has it (TARVELIO_X11,
// TARVELIO_WAYLAND); Win32 on Windows. On the page each web_*.cpp has its JavaScript beside it,
// web_*.js, linked in as emscripten libraries (web/platform_js.cmake); the numbers both sides
// use and the page's Module properties are listed in web/web_protocol.h, and what the page's
// files share in web/web_page.h.
namespace vcl::platform {

// ---- process ------------------------------------------------------------------------------

// Settles what the media library would otherwise decide for the whole process: it reaches no
// message bus (which could start a bus daemon and write under the home folder) and installs no
// signal handlers of its own, and SIGTERM, SIGINT and SIGHUP (the launching terminal closed)
// end the process at once with status 0, also while it waits on a display that does not answer
// (a signal ignored by the parent stays ignored). The program calls it first thing; the display
// and the audio output call it before they start, in case it was not. It acts once.
void PrepareProcess();

// ---- screen and surface -------------------------------------------------------------------

// What could not be had at start. The layer words each kind for the user.
enum class Failure {
  NoDisplay,  // no display to connect to (the reason may be empty: none at all)
  NoWindow,   // the display refused a window
  NoSurface,  // the window has no pixels the program can draw into
  NoVisual,   // the display offers no pixels of a depth the program draws
};

// Thrown by Initialize and OpenSurface; what() is the system's own reason, untranslated. Where
// the system had no memory for it, they throw std::bad_alloc instead.
class StartFailure : public std::runtime_error {
 public:
  StartFailure(Failure failure, const std::string& reason)
      : std::runtime_error(reason), failure_(failure) {}
  Failure failure() const { return failure_; }

 private:
  Failure failure_;
};

// One size of an icon, with transparency: rows top first, one 0xAARRGGBB value per pixel, not
// premultiplied.
struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

// Pixels the platform lends for composing into: rows top first, `stride` values apart, one
// 32-bit value per pixel in the order the system shows them, so that no full-size copy stands
// between what the layer composes and what is shown. The first pixel is the screen's pixel at
// `origin`: the whole screen's buffer starts at its top left corner, a band of it lower down.
struct PixelBuffer {
  enum class Order {
    Xrgb,  // the value 0x00RRGGBB (a desktop window's pixels)
    Rgba,  // the bytes R, G, B and an opaque A, in that order in memory (a page's canvas)
  };
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  Order order = Order::Xrgb;
  Point origin{};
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

// Opens the display. Throws StartFailure when there is none.
void Initialize();

// Opens the surface, hidden, on the display that holds the pointer (the first display when
// that is unknown), titled and with the icon given in all its sizes (the window manager picks).
// Returns its size. Throws StartFailure when there is no window or nothing to draw into.
Rect OpenSurface(const std::string& title, std::span<const IconImage> icons);
// Makes `colour` (0x00RRGGBB) the surface's background: the system shows it by itself over the
// whole surface when it is first shown and wherever it is exposed, and over areas ShowBackground
// is given, so the layer need not compose or send the pixels of areas of that colour. Call it
// before ShowSurface. False where the system has no background the layer could rely on (then
// every pixel is composed, as ShowComposed says).
bool SetSurfaceBackground(std::uint32_t colour);
// Shows the background over these areas of the surface (clipped to it), in place of what they
// showed. Only after SetSurfaceBackground said true.
void ShowBackground(std::span<const Rect> areas);
// Maps the surface and gives it the keyboard focus.
void ShowSurface();
// Puts these areas of the screen on the surface: `compose` is handed a buffer and the part of
// the screen to compose into it, for parts that together cover the areas (clipped to the
// surface), and each is shown once composed; nothing is asked while there is no surface. A
// pixel the layer has not composed since the surface took its size is undefined. A desktop
// lends its window's own pixels (or a buffer that stands in for them where their format is
// neither order), one part per area; the page lends one small buffer for a band of rows at a
// time, and so keeps no full-size copy of the screen.
using ComposePart = std::function<void(const PixelBuffer& buffer, const Rect& part)>;
void ShowComposed(std::span<const Rect> areas, const ComposePart& compose);

// How windows are sized on this display (the desktop's text scaling: Xft.dpi over 96). Call
// after Initialize.
Scaling DisplayScaling();

// How far in from the surface's top and right edges the windows that are not maximised are
// placed: a page keeps a strip there for its own controls where the black around the window
// would have no room for them (with the captions' band below the window or without it). The
// desktop keeps none.
struct ReservedEdges {
  int top = 0;
  int right = 0;
};
ReservedEdges ReservedForPage(bool captions);

void SetCursor(TCursor cursor);

// A modal error box; false when none can be shown. It may be called before Initialize or after
// it failed: where the system's box needs no display (Windows) it shows then too, elsewhere it
// returns false.
bool ShowErrorBox(const std::string& title, const std::string& message);

// ---- events and loop ----------------------------------------------------------------------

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
  FocusLost,       // another program has the keyboard; a press held meanwhile is over
  Hidden,          // the surface was minimised or unmapped; so is a press held meanwhile
  CloseRequest,    // the window manager's close, or the window destroyed from outside
  Exposed,         // the whole surface needs showing again
  ScreenResized,   // the surface has a new size (the display changed)
  ScaleChanged,    // the desktop's text scaling changed (a monitor of another DPI), to `scale`
  ToggleCaptions,  // the page's captions switch: the sound's captions on or off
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
  // fingertip covers across (a target within half of that takes it); 0 for a precise pointer.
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

// One turn of the program's loop. It is handed every event that has come, in order (the one
// that ended the wait first; none when the wait ran out), handles them, runs what is due and
// repaints. It says how long the next wait may last (-1: until an event), or nothing once the
// program is over. Events reach the layer this way only: it never asks for more.
using LoopTurn = std::function<std::optional<int>(std::span<const Event> events)>;

// Runs the turns until the program is over. A desktop program blocks in between, and this
// returns at the end. A page must give the browser its thread back between turns: there this
// does not return — the turns run from the page's events and timers, and after the last one the
// page ends the program (as exit() does).
void RunLoop(const LoopTurn& turn);

// Work that another thread (an audio device's) hands to the loop's thread, between turns.
using LoopTask = void (*)(void* context);
// Callable from any thread: runs task(context) on the loop's thread, which it wakes. False when
// the task could not be queued (the loop's events have not started, or the queue is full).
bool PostToLoop(LoopTask task, void* context);
// Forgets the posted tasks of that context that have not run yet (it is going away).
void DropLoopTasks(void* context);

// ---- audio output -------------------------------------------------------------------------
// The one part of sound that needs the system. It plays samples it is given and knows nothing
// of recordings; what a sound is, when it starts, restarts, stops and rests, and how a RIFF
// WAVE is read are the layer's (vcl/sound_channel.h). A system's device takes samples in one of
// two ways, and each backend supplies the one its system has.

// Interleaved signed 16-bit samples in the machine's byte order.
struct AudioFormat {
  int rate = 0;      // frames a second
  int channels = 0;  // 1 or 2
  bool operator==(const AudioFormat&) const = default;
};

// Fills every sample of the buffer (frames × channels), with silence (0) past the end.
using AudioFill = void (*)(void* context, std::span<std::int16_t> samples);

// A device that asks for every buffer as it needs it, on its own thread (the desktop).
class PulledAudioOutput {
 public:
  // Opens the device for the format and starts it. From then until Close returns, fill is
  // called on the device's thread for every buffer. False when there is no device: nothing is
  // kept of the failure, so the next Open tries the system afresh (speakers plugged in, a sound
  // server started meanwhile).
  virtual bool Open(const AudioFormat& format, AudioFill fill, void* context) = 0;
  // Silences and closes the device; once it returns, fill is not called any more. Does nothing
  // when closed.
  virtual void Close() = 0;
  virtual bool IsOpen() = 0;
  // How many of the frames fill has given are still on their way to the speakers, while open:
  // the device's own buffer. The frames given less these are what has been heard, and a device
  // that stops pulling (a sound server that suspends its output) stops that count with the
  // sound. Nothing when the pace of the pulls says nothing of playing: a driver without
  // speakers that pulls by a timer of its own.
  virtual std::optional<int> HeldFrames() = 0;

 protected:
  ~PulledAudioOutput() = default;
};

// A device that takes a whole sound and plays it through (the page: a pulled stream there needs
// an AudioWorklet, which a one-file page cannot load). It does not say how far it has played:
// the layer counts a queued sound by the clock.
class QueuedAudioOutput {
 public:
  // Plays the samples from the first, in place of whatever plays; with `more`, the rest of the
  // sound follows by Append (a recording played as it downloads). The output counts as open
  // until the last sample has played or Close. The samples are copied. False when there is no
  // device, with nothing kept of the failure.
  virtual bool Play(const AudioFormat& format, std::span<const std::int16_t> samples,
                    bool more) = 0;
  // Plays these right after the samples handed over before, with no gap when they come before
  // those have played out; `more` as for Play. Does nothing unless a sound plays that said more.
  virtual void Append(std::span<const std::int16_t> samples, bool more) = 0;
  // Silences it, and lets the device rest; does nothing when nothing plays.
  virtual void Close() = 0;
  virtual bool IsOpen() = 0;
  // How far the sound has played by the device's clock, in milliseconds from its first sample
  // (a device still starting, or run out of samples, plays nothing); nothing where it cannot
  // tell.
  virtual std::optional<int> PlayedMs() = 0;
  // Readies the device for a Play that comes later, outside the user's action this is called
  // within: a browser starts an audio context only within one (a tap), and the samples may
  // arrive after it. False when there is no device, with nothing kept of the failure.
  virtual bool Prepare() = 0;
  // While a sound readied by Prepare waits for its samples: how much of them has come (0 to 1),
  // for the output to show where the user waits for it (the page does, beside its window). Play
  // and Close end it.
  virtual void ShowComing(double fraction) = 0;

 protected:
  ~QueuedAudioOutput() = default;
};

using AudioOutput = std::variant<PulledAudioOutput*, QueuedAudioOutput*>;

// The system's output, never null; it lives as long as the process, and closes its device when
// the process ends so that no device thread reads memory being torn down.
AudioOutput SystemAudioOutput();

// ---- resources that come later -----------------------------------------------------------
// A page downloads before its first frame only what that frame needs. A large resource that
// waits for the user (a recording) is not inside the page's module: the served page fetches it
// after its first frame, and the single file carries it beside the module, decoded when it is
// first asked for. So are the larger versions of the pictures, which only some scales draw: the
// page fetches those a scale wants. The desktop carries every resource inside its executable and
// delivers none this way. The platform knows such a resource by the name the layer gives it,
// and nothing of what its bytes are.

// The bytes of the resource of that name once they have arrived; from then on they stay as long
// as the process. Empty while they are on their way, after a failed download, and for a name the
// platform does not deliver.
std::span<const std::uint8_t> ArrivedResource(std::string_view name);

// Calls arrived(context) once the resource of that name has arrived or could not be had
// (ArrivedResource tells which), on the loop's thread between turns and never within this call:
// once for every call that returned true. A turn follows, which paints what the calls changed.
// After a failure the next call asks afresh. False when the platform does not deliver that
// name: nothing will come.
bool AwaitResource(std::string_view name, LoopTask arrived, void* context);

// The part of a resource on its way that has come so far, from its first byte, and how many
// bytes it will have in all (0 where that is not known). Empty before any has come, once it has
// arrived (ArrivedResource has it then) and where the platform delivers it only whole; the
// bytes stay where they are as more come.
struct ComingBytes {
  std::span<const std::uint8_t> bytes;
  std::size_t total = 0;
};
ComingBytes ComingResource(std::string_view name);

// For one that can use a resource before all of it has come (a recording played as it comes):
// while an AwaitResource of that name waits, calls came(context) each time more of its bytes
// have come, on the loop's thread between turns, never within this call; a turn follows. The
// arrived call of AwaitResource ends it. A platform that delivers only whole never calls it.
void FollowResource(std::string_view name, LoopTask came, void* context);

// ---- text and locale ----------------------------------------------------------------------

// The decimal separator of the user's language where the platform knows it better than the C
// library's locale (a browser's language, Windows' regional settings); empty where the locale
// is the one to follow.
std::string DecimalSeparator();

// ---- the page's address -------------------------------------------------------------------

// The value of an option the page was opened with (?name=value in its address); empty when it
// has none of that name. The desktop and Windows have none: the program reads no settings.
std::string PageOption(std::string_view name);

// ---- accessibility ------------------------------------------------------------------------
// What the surface shows, told to assistive technology (a screen reader, a switch, the keyboard
// of a page). The layer describes its controls in plain terms; where the system's accessibility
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
  // Read after the name when the item takes the focus: what a button's short name leaves out
  // (the whole text of what it plays).
  std::string description;
  bool operator==(const AccessibleItem&) const = default;
};

struct AccessibilityDescription {
  std::string summary;                // what the surface shows, in a sentence or two
  std::vector<AccessibleItem> items;  // in the order the keyboard visits them
  // Said once when it changes: the outcome of the user's last settled change.
  std::string liveText;
  // Whether the sound's captions are on: the page's captions switch shows it pressed.
  bool captions = false;
  bool operator==(const AccessibilityDescription&) const = default;
};

// Whether a published description reaches anyone here; where not, the layer builds none.
bool TakesAccessibility();
void PublishAccessibility(const AccessibilityDescription& description);

}  // namespace vcl::platform
