#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vcl/canvas.h"
#include "vcl/caption_band.h"
#include "vcl/compositor.h"
#include "vcl/form.h"
#include "vcl/platform/platform.h"
#include "vcl/timer.h"
#include "vcl/zoom.h"

namespace vcl {

// The application object: it owns the forms, runs the event loop, keeps the timers and reports
// exceptions. The first form created is the main form: closing it ends the loop.
//
// The forms share one screen: the platform's full-screen surface (in tests, a screen of their
// own size). Shown forms are layers on it, stacked in z-order; the application hit-tests the
// pointer through them, keeps the pointer with the form that got the press, sends keys to the
// active form, and composes what changed before anything is shown.
class TApplication : public TObject {
 public:
  using Clock = std::chrono::steady_clock;

  TApplication() = default;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  // Forms go first: while they are destroyed they still tell the application.
  ~TApplication() override { forms_.clear(); }

  std::string Title;

  // From here on, the first form shown opens the surface on the display. Without it (tests)
  // forms live only in their canvases.
  void Initialize();
  bool HasDisplay() const { return hasDisplay_; }

  template <typename T>
  void CreateForm(T*& reference) {
    auto form = std::make_unique<T>();
    reference = form.get();
    forms_.push_back(std::move(form));
    reference->Create();
  }

  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
  TForm* ActiveForm() const { return active_; }
  void Run();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

  // The standard report: a message box titled with the application's title, and standard
  // error (alone where no box can be shown). Out of memory (std::bad_alloc) is worded in Czech
  // as the other start failures are, and reported also where the words could not be made.
  // Thrown while the loop runs, out of memory is not reported there but ends the loop.
  void ShowException(const std::exception& e) noexcept;
  static std::string ReportText(const std::string& message);
  // The decimal separator of the user's language where the system knows it better than the C
  // library's locale; empty where the locale is the one to follow.
  static std::string UserDecimalSeparator();

  // Calls `tick` after firstDelayMs and then every intervalMs while it returns true
  // (intervalMs 0: once), until the returned handle is stopped or destroyed.
  [[nodiscard]] TimerHandle StartTimer(int firstDelayMs, int intervalMs,
                                       std::function<bool()> tick);
  // Runs the timers due by `now`; the loop calls it, tests call it with a clock of their own.
  void RunDueTimers(Clock::time_point now);
  std::optional<Clock::time_point> NextTimerDue() const;

  // Called by forms.
  void ShowForm(TForm& form);
  void HideForm(const TForm& form);
  void FocusForm(TForm& form);
  void ActivateForm(TForm* form);
  void FormDestroyed(const TForm& form);

  // Repaints what changed and composes it; with a display also shows it. The first frame waits
  // while a shown form's controls await what they paint at their scale (a page's pictures for
  // it, fetched after the module): until it has all come or could not be had, and at most
  // kFirstFrameWaitMs, after which it shows what is here and what comes is painted as it comes.
  void PaintForms();
  static constexpr int kFirstFrameWaitMs = 3000;
  const Canvas* FrameOf(const TForm& form) const;

  // The screen the forms are shown on, and the shown forms on it, bottom first.
  const Rect& Screen() const { return screen_; }
  const std::vector<TForm*>& ZOrder() const { return zOrder_; }
  // Composes the whole screen as the surface shows it (after PaintForms), with no display.
  void ComposeScreen(Canvas& screen) const;
  // One event from the platform, handled as the loop handles a batch of them (tests drive the
  // application with it).
  void HandleEvent(const platform::Event& event);

  // The shown forms as assistive technology sees them (vcl/accessibility.h), brought up to date
  // after the events; true when that changed. The loop publishes it through the platform.
  bool UpdateAccessibility();
  const platform::AccessibilityDescription& Accessibility() const { return accessibility_; }

  // Windows that are not maximised are shown at a scale: the desktop's text scaling by
  // default (read from the display when it opens; tests set it), less where the screen is too
  // small, and what the user's zoom keys chose.
  void SetDefaultScale(double scale);
  double WindowScale() const { return windowScale_; }
  // Where a form is on the screen, at its scale.
  static Rect BoundsOf(const TForm& form);

  // Captions of the program's sound: its cues, shown below `form` while captions are on and the
  // sound plays (vcl/caption_band.h). Off at every start unless the page's address asks for
  // them (?titulky=1); the key C (with or without Shift) and the page's switch turn them on and
  // off. With them on, the form is fitted so that the band fits below it on the screen.
  void SetCaptions(const TForm& form, std::vector<Cue> cues);
  void SetCaptionsOn(bool on);
  bool CaptionsOn() const { return captionsOn_; }
  // Where the sound is (vcl::SoundPositionMs); tests and renderings set a clock of their own.
  void SetSoundClock(std::function<std::optional<int>()> clock);
  // How soon the captions look again at a sound that has not moved since they last looked (its
  // output plays nothing): soon enough that a resumed sound's cue shows at once to the eye, seldom
  // enough that a long stall costs nothing.
  static constexpr int kStalledLookMs = 50;
  // The band's place on the screen now; empty while captions are off.
  Rect CaptionBounds() const;

 private:
  friend class TimerHandle;
  void StopTimer(int id);
  bool TimerRunning(int id) const { return timers_.contains(id); }

  struct Timer {
    Clock::time_point due;
    int interval;
    std::function<bool()> tick;
  };
  // The C++ library's end of the process (std::terminate).
  [[noreturn]] static void EndAtTerminate() noexcept;
  // One turn of the loop (platform::LoopTurn).
  std::optional<int> Turn(std::span<const platform::Event> events);
  std::optional<int> TakeTurn(std::span<const platform::Event> events);
  // In order, until one of them ends the program.
  void HandleEvents(std::span<const platform::Event> events);
  void Dispatch(const platform::Event& event);
  // Dispatches it; what it throws is reported, and the loop goes on (not out of memory).
  void DispatchReporting(const platform::Event& event);
  void DispatchPointer(const platform::Event& event);
  void DispatchAccessibleAction(const platform::Event& event);
  void UpdatePointer();
  void EndPress();
  void OpenDisplay();
  TForm* FormAt(Point p) const;    // topmost shown form there
  TForm* ActiveOrTopmost() const;  // the form that stands for the one native window
  void Place(TForm& form);
  void BringToFront(TForm& form);
  void Damage(const Rect& area);
  void ScreenResized(int width, int height);
  bool ZoomKey(const platform::Event& event);
  bool CaptionKey(const platform::Event& event);
  std::optional<int> SoundPosition() const;
  void FollowSound();
  double FitScale(const TForm* also) const;
  Rect WindowArea() const;
  void ApplyScale();
  std::vector<Layer> Layers() const;
  bool HoldsFirstFrame();

  std::vector<std::unique_ptr<TForm>> forms_;
  std::map<const TForm*, Canvas> frames_;
  std::map<int, Timer> timers_;
  int nextTimerId_ = 1;
  TForm* active_ = nullptr;
  bool usesDisplay_ = false;
  bool hasDisplay_ = false;
  bool surfaceShown_ = false;
  // The colour the surface shows by itself (platform::SetSurfaceBackground), if it has one.
  std::optional<Xrgb> background_;
  bool composed_ = false;   // the first frame has been composed
  bool waitedOut_ = false;  // it waited kFirstFrameWaitMs and goes without
  TimerHandle firstFrameWait_;
  bool terminated_ = false;
  Rect screen_{0, 0, 1024, 768};
  std::vector<TForm*> zOrder_;
  std::vector<Rect> damage_;  // screen areas to compose and show
  TForm* capture_ = nullptr;  // the form that got the press keeps the pointer until release
  unsigned heldButtons_ = 0;  // of the press: one bit per MouseButton
  bool pointerInside_ = false;
  Point pointer_{};  // screen coordinates
  Zoom zoom_;
  double windowScale_ = 1.0;
  mutable CaptionBand captions_;      // its caption is painted when it is first composed
  const TForm* captioned_ = nullptr;  // the form the band is below
  bool captionsOn_ = false;
  std::function<std::optional<int>()> soundClock_;
  TimerHandle captionChange_;         // due when the cue shown next differs
  std::optional<int> lastSoundLook_;  // where the sound was when the captions last looked
  platform::AccessibilityDescription accessibility_;
};

// The one application object, as the old library had it.
extern TApplication* Application;

}  // namespace vcl
