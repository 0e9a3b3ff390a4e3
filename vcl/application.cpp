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
#include "vcl/timer_queue.h"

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
                   OutOfMemoryText(app.server_.SurfaceShown()));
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
  if (server_.Attached() || !usesDisplay_) return;
  Rect screen;
  try {
    platform::Initialize();
    screen = platform::OpenSurface(Title, DefaultApplicationIcon());
  } catch (const platform::StartFailure& failure) {
    throw Exception(StartFailureText(failure));
  }
  server_.Attach(screen, platform::DisplayScaling());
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
  const char* shown = outOfMemory ? OutOfMemoryText(server_.SurfaceShown()) : text.c_str();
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

void TApplication::Run() {
  if (MainForm() != nullptr) MainForm()->Show();
  OpenDisplay();
  if (!server_.Attached()) throw Exception("Aplikace nemá obrazovku, na které by běžela");
  platform::RunLoop([this](std::span<const platform::Event> events) { return Turn(events); });
}

// What a turn throws ends the program: the entry point reports it, or on the page the loop
// does, with what() alone; out of memory is worded here for both.
std::optional<int> TApplication::Turn(std::span<const platform::Event> events) {
  try {
    return TakeTurn(events);
  } catch (const std::bad_alloc&) {
    throw Exception(OutOfMemoryText(server_.SurfaceShown()));
  }
}

std::optional<int> TApplication::TakeTurn(std::span<const platform::Event> events) {
  HandleEvents(events);
  RunDueTimers(Clock::now());
  server_.Captions().FollowSound();
  server_.UpdateHover();
  if (terminated_) return std::nullopt;
  server_.PaintForms();
  // Built only where someone reads it: on the desktop every drag step would pay for it.
  if (platform::TakesAccessibility() && UpdateAccessibility()) {
    platform::PublishAccessibility(accessibility_);
  }
  int timeoutMs = -1;
  if (const auto due = Timers().NextDue()) {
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
  server_.Captions().FollowSound();
  server_.UpdateHover();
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
      if (TForm* target = server_.ActiveOrTopmost()) target->Close();
      break;
    }
    case EventType::FocusGained:
      // Back from another program: the form that was active stays so; if none, the topmost.
      if (server_.Active() == nullptr && !server_.ZOrder().empty()) {
        server_.Activate(server_.ZOrder().back());
      }
      break;
    case EventType::FocusLost:
    case EventType::Hidden:
    case EventType::PressCancelled:
      server_.EndPress();
      break;
    case EventType::Exposed:
      server_.Damage(server_.Screen());
      break;
    case EventType::ScreenResized:
      server_.ScreenResized(event.width, event.height);
      break;
    case EventType::ScaleChanged:
      // As at the start: never below 1. A zoom the user chose stays; the default follows the
      // monitor.
      server_.SetDefaultScale(std::max(1.0, event.scale));
      break;
    case EventType::MouseLeave:
      server_.PointerLeft();
      break;
    case EventType::MouseMove:
    case EventType::MouseDown:
    case EventType::MouseUp:
      server_.Pointer(event);
      break;
    case EventType::ToggleCaptions:
      server_.Captions().SetOn(!server_.Captions().On());
      break;
    case EventType::MouseWheel:
      if (server_.ZoomKey(event)) break;
      if (TForm* active = server_.Active()) active->MouseWheel(event.wheel);
      break;
    case EventType::KeyDown:
      if (server_.ZoomKey(event) || server_.Captions().Key(event)) break;
      if (TForm* active = server_.Active()) active->KeyDown(event.key, event.alt);
      break;
    case EventType::KeyUp:
      if (server_.ZoomKey(event) || server_.Captions().Key(event)) break;
      if (TForm* active = server_.Active()) active->KeyUp(event.key);
      break;
    case EventType::AccessibleAction:
      DispatchAccessibleAction(server_.ZOrder(), server_.ActiveOrTopmost(), event);
      break;
  }
}

bool TApplication::UpdateAccessibility() {
  return UpdateDescription(server_.ZOrder(), server_.Captions().SoundPosition().has_value(),
                           server_.Captions().On(), accessibility_);
}

void TApplication::RunDueTimers(Clock::time_point now) {
  Timers().RunDue(now, [this](const std::exception& e) { ShowException(e); });
}

void TApplication::ShowForm(TForm& form) {
  OpenDisplay();
  server_.Show(form);
}

}  // namespace vcl
