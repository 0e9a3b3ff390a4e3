#include "vcl/application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "vcl/accessibility.h"
#include "vcl/application_icon.h"
#include "vcl/exception.h"
#include "vcl/platform/platform.h"
#include "vcl/scale.h"
#include "vcl/sound.h"

namespace vcl {

namespace {
TApplication theApplication;

// The platform says what it could not get and the system's reason; the report is worded here.
std::string StartFailureText(const platform::StartFailure& failure) {
  const std::string reason = failure.what();
  switch (failure.failure()) {
    case platform::Failure::NoDisplay:
      return "Nelze se připojit k obrazovce: " +
             (reason.empty() ? "žádná není k dispozici" : reason);
    case platform::Failure::NoWindow:
      return "Nelze vytvořit okno: " + reason;
    case platform::Failure::NoSurface:
    case platform::Failure::NoVisual:
      break;
  }
  return "Nelze kreslit do okna: " + reason;
}

// Out of memory is worded in words already made: putting them together could fail as well.
const char* OutOfMemoryText(bool started) {
  return started ? "Nelze pokračovat: nedostatek paměti."
                 : "Nelze spustit program: nedostatek paměti.";
}

}  // namespace

TApplication* Application = &theApplication;

void TApplication::Initialize() {
  platform::PrepareProcess();
  std::set_terminate(EndAtTerminate);
  usesDisplay_ = true;
}

// Where even the exception for a failed allocation cannot be made (the C++ library's reserve
// for it could not be had either, at its start), the library ends the process with no
// exception in flight. When a small allocation fails as well, that is what happened: reported
// as out of memory is, on standard error alone, since the box would need memory too.
void TApplication::EndAtTerminate() noexcept {
  if (std::current_exception() == nullptr) {
    // Kept in a volatile: a block freed unused is an allocation the compiler may leave out.
    void* volatile probe = std::malloc(256);
    if (probe == nullptr) {
      const TApplication& app = *Application;
      std::fprintf(stderr, "%s: %s\n", app.Title.empty() ? "error" : app.Title.c_str(),
                   OutOfMemoryText(app.surfaceShown_));
      std::fflush(stderr);
      std::_Exit(1);
    }
    std::free(probe);
  }
  std::abort();
}

// The display opens when the first window is shown, so that a failure to open it is reported
// under the application's title.
void TApplication::OpenDisplay() {
  if (hasDisplay_ || !usesDisplay_) return;
  try {
    platform::Initialize();
    hasDisplay_ = true;
    screen_ = platform::OpenSurface(Title, DefaultApplicationIcon());
  } catch (const platform::StartFailure& failure) {
    throw Exception(StartFailureText(failure));
  }
  // A teacher's link can open the page with the captions on, before the first layout.
  if (platform::PageOption("titulky") == "1") captionsOn_ = true;
  const platform::Scaling scaling = platform::DisplayScaling();
  if (scaling.mode == platform::Scaling::Mode::Fill) {
    zoom_.SetDefaultFill();
  } else {
    // A desktop set below 96 dpi shows its text smaller; the window is not shown below the
    // size it was drawn for unless the screen is too small for it.
    zoom_.SetDefault(std::max(1.0, scaling.scale));
  }
  windowScale_ = zoom_.Scale(FitScale(nullptr));
}

std::string TApplication::UserDecimalSeparator() {
  return platform::DecimalSeparator();
}

std::string TApplication::ReportText(const std::string& message) {
  // A full stop ends the report unless the message already ends in one or in a character that
  // sorts before it (a closing quote after a full stop, a space...).
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void TApplication::ShowException(const std::exception& e) noexcept {
  bool outOfMemory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
  std::string text;
  if (!outOfMemory) {
    try {
      text = ReportText(e.what());
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
  }
  const char* shown = outOfMemory ? OutOfMemoryText(surfaceShown_) : text.c_str();
  // Standard error as well as the box: a launcher's log keeps it, and the box may go unseen.
  // Written with stdio: iostreams would bring the whole of the C++ locale library into the
  // page's module for this one line.
  std::fprintf(stderr, "%s: %s\n", Title.empty() ? "error" : Title.c_str(), shown);
  std::fflush(stderr);
  // Also when the display could not be opened: where the system's box needs none, it shows.
  if (!usesDisplay_) return;
  try {
    platform::ShowErrorBox(Title, shown);
  } catch (const std::bad_alloc&) {
    // No memory left for the box: the report is on standard error.
  }
}

TimerHandle TApplication::StartTimer(int firstDelayMs, int intervalMs, std::function<bool()> tick) {
  const int id = nextTimerId_++;
  timers_[id] =
      Timer{Clock::now() + std::chrono::milliseconds(firstDelayMs), intervalMs, std::move(tick)};
  return {*this, id};
}

void TApplication::StopTimer(int id) {
  timers_.erase(id);
}

std::optional<TApplication::Clock::time_point> TApplication::NextTimerDue() const {
  std::optional<Clock::time_point> next;
  for (const auto& [id, timer] : timers_) {
    if (!next || timer.due < *next) next = timer.due;
  }
  return next;
}

void TApplication::RunDueTimers(Clock::time_point now) {
  std::vector<int> due;
  for (const auto& [id, timer] : timers_) {
    if (timer.due <= now) due.push_back(id);
  }
  for (int id : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // stopped by an earlier tick
    std::function<bool()> tick = it->second.tick;
    bool again = false;
    try {
      again = tick();
    } catch (const std::bad_alloc&) {
      throw;  // the program cannot go on: it ends with the report (Turn)
    } catch (const std::exception& e) {
      ShowException(e);
    }
    it = timers_.find(id);
    if (it == timers_.end()) continue;
    if (again && it->second.interval > 0) {
      it->second.due =
          std::max(it->second.due + std::chrono::milliseconds(it->second.interval), now);
    } else {
      timers_.erase(it);
    }
  }
}

void TApplication::ShowForm(TForm& form) {
  OpenDisplay();
  if (std::find(zOrder_.begin(), zOrder_.end(), &form) == zOrder_.end()) {
    Place(form);
    zOrder_.push_back(&form);
    Damage(BoundsOf(form));
  } else {
    BringToFront(form);
  }
  ActivateForm(&form);
}

void TApplication::HideForm(const TForm& form) {
  const auto it = std::find(zOrder_.begin(), zOrder_.end(), &form);
  if (it != zOrder_.end()) {
    zOrder_.erase(it);
    Damage(BoundsOf(form));
  }
  if (capture_ == &form) {
    capture_ = nullptr;
    heldButtons_ = 0;
  }
  if (active_ == &form) active_ = nullptr;
}

void TApplication::FocusForm(TForm& form) {
  BringToFront(form);
  ActivateForm(&form);
}

void TApplication::ActivateForm(TForm* form) {
  if (form == active_) return;
  TForm* previous = active_;
  active_ = form;
  if (previous != nullptr && previous->ActiveControl() != nullptr) {
    previous->ActiveControl()->FocusChanged();
  }
  if (form == nullptr) return;
  if (form->ActiveControl() != nullptr) form->ActiveControl()->FocusChanged();
  form->Activated();
}

// A destroyed form is hidden for good: its frame goes too.
void TApplication::FormDestroyed(const TForm& form) {
  HideForm(form);
  frames_.erase(&form);
}

TForm* TApplication::ActiveOrTopmost() const {
  if (active_ != nullptr) return active_;
  return zOrder_.empty() ? nullptr : zOrder_.back();
}

Rect TApplication::BoundsOf(const TForm& form) {
  return {form.Left, form.Top, form.ScaledWidth(), form.ScaledHeight()};
}

// A maximised form covers the screen at scale 1; any other is shown at the window scale, and a
// centred one sits in the screen's middle.
void TApplication::Place(TForm& form) {
  if (form.WindowState == TWindowState::wsMaximized) {
    form.Left = screen_.left;
    form.Top = screen_.top;
    if (form.ClientWidth() != screen_.width || form.ClientHeight() != screen_.height) {
      form.SetClientSize(screen_.width, screen_.height);
    }
    return;
  }
  windowScale_ = zoom_.Scale(FitScale(&form));
  form.SetScale(windowScale_);
  if (form.Position == TPosition::poScreenCenter) {
    const Rect area = WindowArea();
    form.Left = area.left + (area.width - form.ScaledWidth()) / 2;
    form.Top = area.top + (area.height - form.ScaledHeight()) / 2;
    // The caption band goes below the window; where the black there is too narrow for it, the
    // two are centred together (the fit above left room for both).
    const int band = ScaleEdge(CaptionBand::kHeight, windowScale_);
    if (captionsOn_ && &form == captioned_ &&
        area.Bottom() - (form.Top + form.ScaledHeight()) < band) {
      form.Top = area.top + std::max(0, (area.height - form.ScaledHeight() - band) / 2);
    }
  }
}

// The part of the screen the windows that are not maximised are fitted into and centred in: all
// of it but the strip a page may keep for its own controls.
Rect TApplication::WindowArea() const {
  const platform::ReservedEdges reserved = platform::ReservedForPage(captionsOn_);
  const int top = std::max(0, std::min(reserved.top, screen_.height - 1));
  const int right = std::max(0, std::min(reserved.right, screen_.width - 1));
  return {screen_.left, screen_.top + top, screen_.width - right, screen_.height - top};
}

// The largest scale at which every window that is not maximised (and `also`) fits the screen's
// window area.
double TApplication::FitScale(const TForm* also) const {
  double fit = 0;
  const Rect area = WindowArea();
  const auto consider = [&](const TForm& form) {
    if (form.WindowState == TWindowState::wsMaximized) return;
    const int band = captionsOn_ && &form == captioned_ ? CaptionBand::kHeight : 0;
    const double f =
        Zoom::FitScale(form.ClientWidth(), form.ClientHeight() + band, area.width, area.height);
    fit = fit == 0 ? f : std::min(fit, f);
  };
  for (const TForm* form : zOrder_) consider(*form);
  if (also != nullptr) consider(*also);
  return fit == 0 ? 1.0 : fit;
}

void TApplication::SetDefaultScale(double scale) {
  zoom_.SetDefault(scale);
  ApplyScale();
}

// Shows every window at the scale the zoom now gives, centred anew.
void TApplication::ApplyScale() {
  Damage(CaptionBounds());
  windowScale_ = zoom_.Scale(FitScale(nullptr));
  for (TForm* form : zOrder_) {
    if (form->WindowState == TWindowState::wsMaximized) continue;
    Damage(BoundsOf(*form));
    Place(*form);
    Damage(BoundsOf(*form));
  }
  Damage(CaptionBounds());
}

// The zoom keys: Ctrl with plus (also =, as + needs Shift on many layouts), minus or 0, F11 on
// its own, and Ctrl with the wheel. They do nothing else.
bool TApplication::ZoomKey(const platform::Event& event) {
  using platform::EventType;
  const double fit = FitScale(nullptr);
  if (event.type == EventType::MouseWheel) {
    if (!event.ctrl) return false;
    if (event.wheel > 0 ? zoom_.In(fit) : zoom_.Out(fit)) ApplyScale();
    return true;
  }
  const bool down = event.type == EventType::KeyDown;
  bool changed = false;
  if (event.key == Key::F11 && !event.alt) {
    if (down) changed = zoom_.ToggleFill(fit);
  } else if (event.ctrl && !event.alt && (event.key == Key::Plus || event.key == Key::Equals)) {
    if (down) changed = zoom_.In(fit);
  } else if (event.ctrl && !event.alt && event.key == Key::Minus) {
    if (down) changed = zoom_.Out(fit);
  } else if (event.ctrl && !event.alt && event.key == Key::Zero) {
    if (down) changed = zoom_.Reset(fit);
  } else {
    return false;
  }
  if (changed) ApplyScale();
  return true;
}

// The captions key: C, also with Shift (a caps lock or a held Shift must not make it fail), not
// with Ctrl or Alt, which belong to the system's shortcuts.
bool TApplication::CaptionKey(const platform::Event& event) {
  if (event.key != Key::C || event.ctrl || event.alt) return false;
  if (event.type == platform::EventType::KeyDown) SetCaptionsOn(!captionsOn_);
  return true;
}

void TApplication::SetCaptions(const TForm& form, std::vector<Cue> cues) {
  Damage(CaptionBounds());
  captioned_ = &form;
  captions_.SetCues(std::move(cues));
  ApplyScale();
}

void TApplication::SetCaptionsOn(bool on) {
  if (on == captionsOn_) return;
  Damage(CaptionBounds());
  captionsOn_ = on;
  ApplyScale();
  FollowSound();
}

void TApplication::SetSoundClock(std::function<std::optional<int>()> clock) {
  soundClock_ = std::move(clock);
  FollowSound();
}

std::optional<int> TApplication::SoundPosition() const {
  return soundClock_ ? soundClock_() : SoundPositionMs();
}

Rect TApplication::CaptionBounds() const {
  if (!captionsOn_ || captioned_ == nullptr) return {};
  if (std::find(zOrder_.begin(), zOrder_.end(), captioned_) == zOrder_.end()) return {};
  return CaptionBand::BoundsBelow(BoundsOf(*captioned_), windowScale_, screen_);
}

// Shows the cue where the sound is, and wakes the loop when the next one is due if the sound
// goes on from here: nothing runs while no sound plays. The position is what the output has
// played, so a wake can find the sound short of the change (an output that stalls, a sound
// server that suspends it): it looks again then, not sooner than kStalledLookMs while the sound
// stands still, rather than spin on a boundary it stopped just short of.
void TApplication::FollowSound() {
  const std::optional<int> ms = captionsOn_ ? SoundPosition() : std::nullopt;
  if (captions_.ShowAt(ms)) Damage(CaptionBounds());
  const bool stalled = ms && ms == lastSoundLook_;
  lastSoundLook_ = ms;
  const std::optional<int> next = ms ? captions_.NextChangeAfter(*ms) : std::nullopt;
  if (!next) {
    captionChange_.Stop();
    return;
  }
  captionChange_ = StartTimer(std::max(*next, stalled ? kStalledLookMs : 10), 0, [this] {
    FollowSound();
    return false;
  });
}

void TApplication::BringToFront(TForm& form) {
  const auto it = std::find(zOrder_.begin(), zOrder_.end(), &form);
  if (it == zOrder_.end() || it + 1 == zOrder_.end()) return;
  zOrder_.erase(it);
  zOrder_.push_back(&form);
  Damage(BoundsOf(form));
}

void TApplication::Damage(const Rect& area) {
  const Rect part = area.Intersected(screen_);
  if (part.Empty()) return;
  // Overlapping areas become one, so no pixel is composed twice.
  const Rect merged = AbsorbOverlapping(damage_, part);
  damage_.push_back(merged);
}

void TApplication::ScreenResized(int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (width == screen_.width && height == screen_.height) return;
  screen_ = {0, 0, width, height};
  damage_.clear();
  for (TForm* form : zOrder_) Place(*form);
  Damage(screen_);
}

const Canvas* TApplication::FrameOf(const TForm& form) const {
  const auto it = frames_.find(&form);
  return it == frames_.end() ? nullptr : &it->second;
}

std::vector<Layer> TApplication::Layers() const {
  std::vector<Layer> layers;
  layers.reserve(zOrder_.size());
  for (const TForm* form : zOrder_) {
    const Rect bounds = BoundsOf(*form);
    const Canvas* frame = FrameOf(*form);
    layers.push_back({bounds, frame, frame == nullptr ? ToXrgb(form->Color()) : 0});
  }
  // Above every form: it lies on the black beside the window, where a click still reaches the
  // form below.
  const Rect band = CaptionBounds();
  if (const Canvas* caption = captions_.Frame(band, windowScale_)) {
    layers.push_back({band, caption, 0});
  }
  return layers;
}

// Every shown form asks for what it lacks, each time: a form shown meanwhile, or a new scale,
// may lack something else.
bool TApplication::HoldsFirstFrame() {
  if (composed_) return false;
  bool awaits = false;
  for (TForm* form : zOrder_) {
    if (form->AwaitsResources()) awaits = true;
  }
  if (!awaits || waitedOut_) {
    firstFrameWait_.Stop();
    return false;
  }
  if (!firstFrameWait_.Running()) {
    firstFrameWait_ = StartTimer(kFirstFrameWaitMs, 0, [this] {
      waitedOut_ = true;
      return false;
    });
  }
  return true;
}

void TApplication::PaintForms() {
  if (HoldsFirstFrame()) return;
  for (TForm* form : zOrder_) {
    if (!form->NeedsPaint()) continue;
    std::vector<Rect> changed;
    if (form->PlainFill()) {
      // Nothing but its colour: filled where it shows, never stored.
      frames_.erase(form);
      changed = form->TakeChanges();
    } else {
      auto it = frames_.find(form);
      if (it == frames_.end() || it->second.Width() != form->ScaledWidth() ||
          it->second.Height() != form->ScaledHeight()) {
        // The old size goes before the new is made: on the page, whose memory never shrinks,
        // the new one made beside it would keep both sizes' worth for the rest of the run.
        if (it != frames_.end()) frames_.erase(it);
        it = frames_.emplace(form, Canvas(form->ScaledWidth(), form->ScaledHeight())).first;
        form->Invalidate();  // a new canvas has nothing of the form yet
      }
      changed = form->PaintChanged(it->second);
    }
    for (const Rect& area : changed) Damage(area.Translated(form->Left, form->Top));
  }
  if (damage_.empty()) return;
  composed_ = true;
  if (hasDisplay_) {
    const std::vector<Layer> layers = Layers();
    const bool first = !surfaceShown_;
    if (first) {
      // The backdrop's colour, where the surface can show it by itself, is neither composed nor
      // sent: on a large screen most of the first frame.
      if (!layers.empty() && layers.front().canvas == nullptr &&
          platform::SetSurfaceBackground(layers.front().fill)) {
        background_ = layers.front().fill;
      }
      // The server keeps nothing drawn into a window before it is mapped: map first, then the
      // first frame goes out whole.
      platform::ShowSurface();
      surfaceShown_ = true;
      damage_.assign(1, screen_);
    }
    ColourSplit split;
    std::span<const Rect> composed = damage_;
    if (background_) {
      split = SplitOffColour(layers, damage_, *background_);
      // Once shown, the surface is all background, which later frames show again where it was
      // covered.
      if (!first) platform::ShowBackground(split.plain);
      composed = split.other;
    }
    platform::ShowComposed(composed,
                           [&layers](const platform::PixelBuffer& buffer, const Rect& part) {
                             Compose(buffer, layers, std::span<const Rect>(&part, 1));
                           });
  }
  damage_.clear();
}

void TApplication::ComposeScreen(Canvas& screen) const {
  const Rect whole = screen_;
  Compose(PixelsOf(screen), Layers(), std::span<const Rect>(&whole, 1));
}

TForm* TApplication::FormAt(Point p) const {
  const auto hit = std::find_if(zOrder_.rbegin(), zOrder_.rend(),
                                [p](const TForm* form) { return BoundsOf(*form).Contains(p); });
  return hit == zOrder_.rend() ? nullptr : *hit;
}

void TApplication::Run() {
  if (MainForm() != nullptr) MainForm()->Show();
  OpenDisplay();
  if (!hasDisplay_) throw Exception("Aplikace nemá obrazovku, na které by běžela");
  platform::RunLoop([this](std::span<const platform::Event> events) { return Turn(events); });
}

// What a turn throws ends the program: the entry point reports it, or on the page the loop
// does, with what() alone; out of memory is worded here for both.
std::optional<int> TApplication::Turn(std::span<const platform::Event> events) {
  try {
    return TakeTurn(events);
  } catch (const std::bad_alloc&) {
    throw Exception(OutOfMemoryText(surfaceShown_));
  }
}

std::optional<int> TApplication::TakeTurn(std::span<const platform::Event> events) {
  HandleEvents(events);
  RunDueTimers(Clock::now());
  FollowSound();
  UpdatePointer();
  if (terminated_) return std::nullopt;
  PaintForms();
  // Built only where someone reads it: on the desktop every drag step would pay for it.
  if (platform::TakesAccessibility() && UpdateAccessibility()) {
    platform::PublishAccessibility(accessibility_);
  }
  int timeoutMs = -1;
  if (const auto due = NextTimerDue()) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now());
    timeoutMs = static_cast<int>(std::max<std::int64_t>(0, wait.count() + 1));
  }
  return timeoutMs;
}

void TApplication::HandleEvents(std::span<const platform::Event> events) {
  for (const platform::Event& event : events) {
    if (terminated_) break;
    DispatchReporting(event);
  }
}

void TApplication::HandleEvent(const platform::Event& event) {
  DispatchReporting(event);
  FollowSound();
  UpdatePointer();
}

void TApplication::DispatchReporting(const platform::Event& event) {
  try {
    Dispatch(event);
  } catch (const std::bad_alloc&) {
    throw;  // the program cannot go on: it ends with the report (Turn)
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

void TApplication::Dispatch(const platform::Event& event) {
  using platform::EventType;
  switch (event.type) {
    case EventType::Quit:
      Terminate();
      break;
    case EventType::CloseRequest: {
      // The one native window stands for the active form: closing it closes that form.
      if (TForm* target = ActiveOrTopmost()) target->Close();
      break;
    }
    case EventType::FocusGained:
      // Back from another program: the form that was active stays so; if none, the topmost.
      if (active_ == nullptr && !zOrder_.empty()) ActivateForm(zOrder_.back());
      break;
    case EventType::FocusLost:
    case EventType::Hidden:
    case EventType::PressCancelled:
      EndPress();
      break;
    case EventType::Exposed:
      Damage(screen_);
      break;
    case EventType::ScreenResized:
      ScreenResized(event.width, event.height);
      break;
    case EventType::ScaleChanged:
      // As at the start: never below 1. A zoom the user chose stays; the default follows the
      // monitor.
      zoom_.SetDefault(std::max(1.0, event.scale));
      ApplyScale();
      break;
    case EventType::MouseLeave:
      pointerInside_ = false;
      break;
    case EventType::MouseMove:
    case EventType::MouseDown:
    case EventType::MouseUp:
      DispatchPointer(event);
      break;
    case EventType::ToggleCaptions:
      SetCaptionsOn(!captionsOn_);
      break;
    case EventType::MouseWheel:
      if (ZoomKey(event)) break;
      if (active_ != nullptr) active_->MouseWheel(event.wheel);
      break;
    case EventType::KeyDown:
      if (ZoomKey(event) || CaptionKey(event)) break;
      if (active_ != nullptr) active_->KeyDown(event.key, event.alt);
      break;
    case EventType::KeyUp:
      if (ZoomKey(event) || CaptionKey(event)) break;
      if (active_ != nullptr) active_->KeyUp(event.key);
      break;
    case EventType::AccessibleAction:
      DispatchAccessibleAction(event);
      break;
  }
}

// The items come from every shown form; an action goes to the topmost form that has its target.
void TApplication::DispatchAccessibleAction(const platform::Event& event) {
  if (event.target.empty()) {
    if (TForm* form = ActiveOrTopmost()) PerformAccessibleAction(*form, event);
    return;
  }
  for (std::size_t i = zOrder_.size(); i-- > 0;) {  // topmost first
    if (PerformAccessibleAction(*zOrder_[i], event)) return;
  }
}

bool TApplication::UpdateAccessibility() {
  platform::AccessibilityDescription now;
  now.liveText = accessibility_.liveText;
  for (const TForm* form : zOrder_) DescribeForm(*form, now);
  // Nothing is said over the sound: what changed meanwhile is said at the first turn after it.
  if (SoundPosition()) now.liveText = accessibility_.liveText;
  now.captions = captionsOn_;
  if (now == accessibility_) return false;
  accessibility_ = std::move(now);
  return true;
}

// The press keeps the pointer with its form until every button is up, wherever the releases
// land, so the control that saw a press always hears its release.
void TApplication::DispatchPointer(const platform::Event& event) {
  using platform::EventType;
  pointer_ = event.position;
  pointerInside_ = screen_.Contains(pointer_);
  const bool button = event.type == EventType::MouseDown || event.type == EventType::MouseUp;
  // Side buttons neither start nor end a press, and no control answers them.
  if (button && event.button == MouseButton::Other) return;
  TForm* form = capture_ != nullptr ? capture_ : FormAt(pointer_);
  if (form == nullptr) return;
  // The form measures a finger's reach in its own pixels: at its scale, and it knows the kind
  // before it looks for the control under the pointer.
  form->SetPointer(event.pointer, event.reach);
  if (event.type == EventType::MouseDown) heldButtons_ |= ButtonBit(event.button);
  if (event.type == EventType::MouseDown && capture_ == nullptr) {
    capture_ = form;
    // A press raises and activates the form it lands on; an activation handler may stack the
    // forms anew before anything is shown.
    BringToFront(*form);
    ActivateForm(form);
  }
  const Point local = form->FromScaled({pointer_.x - form->Left, pointer_.y - form->Top});
  switch (event.type) {
    case EventType::MouseDown:
      form->MouseDown(event.button, local);
      break;
    case EventType::MouseMove:
      form->MouseMove(local);
      break;
    default:
      heldButtons_ &= ~ButtonBit(event.button);
      if (heldButtons_ == 0) capture_ = nullptr;
      form->MouseUp(event.button, local);
      break;
  }
}

// The surface lost the keyboard or was hidden with a button held: the releases may never come
// (they go to another program), so the press ends here as on a release elsewhere.
void TApplication::EndPress() {
  heldButtons_ = 0;
  TForm* form = capture_;
  capture_ = nullptr;
  if (form != nullptr) form->ReleaseCapture();
}

// Hover follows the topmost form under the pointer: the form it left hears of it before the
// form it came to, so a leave always comes before the next enter.
void TApplication::UpdatePointer() {
  TForm* over = pointerInside_ ? FormAt(pointer_) : nullptr;
  for (TForm* form : zOrder_) {
    if (form != over) form->PointerAt(std::nullopt);
  }
  if (over != nullptr) {
    over->PointerAt(over->FromScaled({pointer_.x - over->Left, pointer_.y - over->Top}));
  }
  const TForm* shaping = capture_ != nullptr ? capture_ : over;
  if (hasDisplay_) {
    platform::SetCursor(shaping != nullptr ? shaping->CurrentCursor() : TCursor::crDefault);
  }
}

}  // namespace vcl
