#include "vcl/application.h"

#include <iostream>

#include "vcl/application_icon.h"
#include "vcl/exception.h"
#include "vcl/platform/platform.h"

namespace vcl {

namespace {
TApplication theApplication;
}  // namespace

TApplication* Application = &theApplication;

void TApplication::Initialize() {
  platform::PrepareProcess();
  usesDisplay_ = true;
}

// The display opens when the first window is shown, so that a failure to open it is reported
// under the application's title.
void TApplication::OpenDisplay() {
  if (hasDisplay_ || !usesDisplay_) return;
  platform::Initialize();
  hasDisplay_ = true;
}

std::string TApplication::ReportText(const std::string& message) {
  // A full stop ends the report unless the message already ends in one or in a character that
  // sorts before it (a closing quote after a full stop, a space...).
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void TApplication::ShowException(const std::exception& e) {
  const std::string text = ReportText(e.what());
  if (hasDisplay_ && platform::ShowErrorBox(Title, text)) return;
  std::cerr << (Title.empty() ? "error" : Title) << ": " << text << '\n';
}

int TApplication::StartTimer(int firstDelayMs, int intervalMs, std::function<bool()> tick) {
  const int id = nextTimerId_++;
  timers_[id] =
      Timer{Clock::now() + std::chrono::milliseconds(firstDelayMs), intervalMs, std::move(tick)};
  return id;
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
  if (hasDisplay_) {
    if (form.PlatformWindow == 0) {
      const Rect display = platform::DisplayBounds();
      Rect bounds{form.Left, form.Top, form.ClientWidth(), form.ClientHeight()};
      if (form.WindowState == TWindowState::wsMaximized) {
        bounds = display;
        form.SetClientSize(display.width, display.height);
      } else if (form.Position == TPosition::poScreenCenter) {
        bounds.left = display.left + (display.width - bounds.width) / 2;
        bounds.top = display.top + (display.height - bounds.height) / 2;
      }
      // One taskbar entry for the whole program, under the application's title.
      form.PlatformWindow = platform::CreateWindow({Title, bounds, &form == MainForm()});
      platform::SetWindowIcon(form.PlatformWindow, DefaultApplicationIcon());
    }
    // The server keeps nothing drawn into a window before it is mapped: the first frame goes
    // out as soon as it is.
    platform::ShowWindow(form.PlatformWindow);
    platform::RaiseAndFocus(form.PlatformWindow);
    form.Invalidate();
    PaintForms();
  }
  ActivateForm(&form);
}

void TApplication::HideForm(TForm& form) {
  if (hasDisplay_ && form.PlatformWindow != 0) platform::HideWindow(form.PlatformWindow);
  if (active_ == &form) active_ = nullptr;
}

void TApplication::FocusForm(TForm& form) {
  if (hasDisplay_ && form.PlatformWindow != 0) {
    platform::RaiseAndFocus(form.PlatformWindow);
    // The server keeps nothing of a covered window: show the whole frame again at once rather
    // than after the exposure comes round through the event queue.
    form.Invalidate();
    PaintForms();
  }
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

void TApplication::FormDestroyed(const TForm& form) {
  if (active_ == &form) active_ = nullptr;
  frames_.erase(&form);
}

const Canvas* TApplication::FrameOf(const TForm& form) const {
  const auto it = frames_.find(&form);
  return it == frames_.end() ? nullptr : &it->second;
}

void TApplication::PaintForms() {
  for (const auto& form : forms_) {
    if (!form->Visible() || !form->NeedsPaint()) continue;
    auto it = frames_.find(form.get());
    if (it == frames_.end() || it->second.Width() != form->ClientWidth() ||
        it->second.Height() != form->ClientHeight()) {
      it = frames_.insert_or_assign(form.get(), Canvas(form->ClientWidth(), form->ClientHeight()))
               .first;
      form->Invalidate();  // a new canvas has nothing of the form yet
    }
    const std::vector<Rect> painted = form->PaintChanged(it->second);
    if (hasDisplay_ && form->PlatformWindow != 0) {
      platform::Present(form->PlatformWindow, it->second, painted);
    }
  }
}

TForm* TApplication::FormOfWindow(std::uint32_t window) const {
  for (const auto& form : forms_) {
    if (form->PlatformWindow == window && window != 0) return form.get();
  }
  return nullptr;
}

void TApplication::Run() {
  if (MainForm() != nullptr) MainForm()->Show();
  OpenDisplay();
  if (!hasDisplay_) throw Exception("the application has no display to run on");
  while (!terminated_) {
    PaintForms();
    int timeoutMs = -1;
    if (const auto due = NextTimerDue()) {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now());
      timeoutMs = static_cast<int>(std::max<std::int64_t>(0, wait.count() + 1));
    }
    HandleEvents(timeoutMs);
    RunDueTimers(Clock::now());
    UpdatePointer();
  }
}

void TApplication::HandleEvents(int timeoutMs) {
  platform::Event event;
  bool got = platform::WaitEvent(event, timeoutMs);
  while (got && !terminated_) {
    try {
      Dispatch(event);
    } catch (const std::exception& e) {
      ShowException(e);
    }
    got = platform::WaitEvent(event, 0);
  }
}

void TApplication::Dispatch(const platform::Event& event) {
  using platform::EventType;
  if (event.type == EventType::Quit) {
    Terminate();
    return;
  }
  TForm* form = FormOfWindow(event.window);
  const bool pointerEvent = event.type == EventType::MouseMove ||
                            event.type == EventType::MouseDown || event.type == EventType::MouseUp;
  if (pointerEvent) {
    pointerWindow_ = event.window;
    pointer_ = event.position;
  }
  switch (event.type) {
    case EventType::CloseRequest:
      if (form != nullptr) form->Close();
      break;
    case EventType::FocusGained:
      ActivateForm(form);
      break;
    case EventType::Exposed:
      if (form != nullptr) form->Invalidate();
      break;
    case EventType::MouseLeave:
      if (pointerWindow_ == event.window) pointerWindow_ = 0;
      break;
    case EventType::MouseMove:
      if (form != nullptr) form->MouseMove(event.position);
      break;
    case EventType::MouseDown:
      // A press activates the window it lands on, with or without a window manager.
      if (form != nullptr && form != active_) ActivateForm(form);
      if (form != nullptr) form->MouseDown(event.button, event.position);
      break;
    case EventType::MouseUp:
      if (form != nullptr) form->MouseUp(event.button, event.position);
      break;
    case EventType::MouseWheel:
      if (active_ != nullptr) active_->MouseWheel(event.wheel);
      break;
    case EventType::KeyDown:
      if (active_ != nullptr) active_->KeyDown(event.key, event.alt);
      break;
    case EventType::KeyUp:
      if (active_ != nullptr) active_->KeyUp(event.key);
      break;
    case EventType::Quit:
      break;
  }
}

// Hover is decided from where the last pointer event put the pointer, in that event's window,
// so a stray enter after a click elsewhere does not light up a control.
void TApplication::UpdatePointer() {
  TCursor cursor = TCursor::crDefault;
  for (const auto& form : forms_) {
    const Rect client{0, 0, form->ClientWidth(), form->ClientHeight()};
    const bool here = form->Visible() && pointerWindow_ != 0 &&
                      form->PlatformWindow == pointerWindow_ && client.Contains(pointer_);
    form->PointerAt(here ? std::optional<Point>(pointer_) : std::nullopt);
    if (here) cursor = form->CurrentCursor();
  }
  platform::SetCursor(cursor);
}

}  // namespace vcl
