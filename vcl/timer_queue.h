#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <optional>

#include "vcl/timer.h"

namespace vcl {

// The program's timers: every control and form starts its own here, and the event loop runs
// those that are due and sleeps until the next one.
class TimerQueue {
 public:
  using Clock = std::chrono::steady_clock;

  TimerQueue() = default;
  TimerQueue(const TimerQueue&) = delete;
  TimerQueue& operator=(const TimerQueue&) = delete;

  // Calls `tick` after firstDelayMs and then every intervalMs while it returns true
  // (intervalMs 0: once), until the returned handle is stopped or destroyed.
  [[nodiscard]] TimerHandle Start(int firstDelayMs, int intervalMs, std::function<bool()> tick);
  // Runs the timers due by `now`. What a tick throws goes to `report` and the timer ends, except
  // out of memory (std::bad_alloc), which passes on: the program cannot go on.
  void RunDue(Clock::time_point now, const std::function<void(const std::exception&)>& report);
  std::optional<Clock::time_point> NextDue() const;

 private:
  friend class TimerHandle;
  void Stop(int id) { timers_.erase(id); }
  bool Running(int id) const { return timers_.contains(id); }

  struct Timer {
    Clock::time_point due;
    int interval;
    std::function<bool()> tick;
  };
  std::map<int, Timer> timers_;
  int nextId_ = 1;
};

// The one queue of the process.
TimerQueue& Timers();

}  // namespace vcl
