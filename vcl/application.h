#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vcl/form.h"
#include "vcl/platform/platform.h"
#include "vcl/window_server.h"

namespace vcl {

// The application object: it owns the forms, opens the display, runs the event loop and
// dispatches its events, and reports exceptions. The first form created is the main form:
// closing it ends the loop. The forms are shown on its window server (vcl/window_server.h);
// the timers are the process's queue (vcl/timer_queue.h).
class TApplication : public TObject {
 public:
  using Clock = std::chrono::steady_clock;

  TApplication() = default;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  // Forms go first: while they are destroyed they still tell the window server.
  ~TApplication() override { forms_.clear(); }

  std::string Title;

  // From here on, the first form shown opens the surface on the display. Without it (tests)
  // forms live only in their canvases.
  void Initialize();

  template <typename T>
  void CreateForm(T*& reference) {
    auto form = std::make_unique<T>();
    reference = form.get();
    forms_.push_back(std::move(form));
    reference->Create();
  }

  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
  void Run();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Opens the display if it is to be used and is not yet open, then shows the form.
  void ShowForm(TForm& form);

  // The screen the forms are shown on, with the captions of the program's sound.
  WindowServer& Server() { return server_; }
  const WindowServer& Server() const { return server_; }

  // The standard report: a message box titled with the application's title, and standard
  // error (alone where no box can be shown). Out of memory (std::bad_alloc) is worded in Czech
  // as the other start failures are, and reported also where the words could not be made.
  // Thrown while the loop runs, out of memory is not reported there but ends the loop.
  void ShowException(const std::exception& e) noexcept;
  static std::string ReportText(const std::string& message);
  // The decimal separator of the user's language where the system knows it better than the C
  // library's locale; empty where the locale is the one to follow.
  static std::string UserDecimalSeparator();

  // Runs the timers due by `now`, reporting what they throw; the loop calls it, tests call it
  // with a clock of their own.
  void RunDueTimers(Clock::time_point now);
  // One event from the platform, handled as the loop handles a batch of them (tests drive the
  // application with it).
  void HandleEvent(const platform::Event& event);

  // The shown forms as assistive technology sees them (vcl/accessibility.h), brought up to date
  // after the events; true when that changed. The loop publishes it through the platform.
  bool UpdateAccessibility();
  const platform::AccessibilityDescription& Accessibility() const { return accessibility_; }

 private:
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
  void OpenDisplay();

  // The server goes after the forms, which tell it while they are destroyed.
  WindowServer server_;
  std::vector<std::unique_ptr<TForm>> forms_;
  bool usesDisplay_ = false;
  bool terminated_ = false;
  platform::AccessibilityDescription accessibility_;
};

// The one application object, as the old library had it.
extern TApplication* Application;

}  // namespace vcl
