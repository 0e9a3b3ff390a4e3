/*
 * Keeps callbacks in a map by id and runs those that are due. NextDue gives the earliest due time,
 * and RunDue copes with ticks that start or stop timers.
 */
#include "vcl/timer_queue.h"

#include <algorithm>
#include <new>
#include <vector>

namespace vcl {

// Never destroyed: handles held by objects destroyed at the process's end (the application's
// forms) still stop their timers then.
TimerQueue& Timers() {
  static auto* const queue = new TimerQueue;
  return *queue;
}

TimerHandle TimerQueue::Start(int firstDelayMs, int intervalMs, std::function<bool()> tick) {
  const int id = nextId_++;
  timers_[id] =
      Timer{Clock::now() + std::chrono::milliseconds(firstDelayMs), intervalMs, std::move(tick)};
  return {*this, id};
}

std::optional<TimerQueue::Clock::time_point> TimerQueue::NextDue() const {
  std::optional<Clock::time_point> next;
  for (const auto& [id, timer] : timers_) {
    if (!next || timer.due < *next) next = timer.due;
  }
  return next;
}

void TimerQueue::RunDue(Clock::time_point now,
                        const std::function<void(const std::exception&)>& report) {
  // Ids are gathered first, since a tick may erase entries; timers it starts wait for the next
  // call.
  std::vector<int> due;
  for (const auto& [id, timer] : timers_) {
    if (timer.due <= now) due.push_back(id);
  }
  for (int id : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // stopped by an earlier tick
    // A copy, so a tick that stops its own timer doesn't destroy the function while it runs.
    std::function<bool()> tick = it->second.tick;
    bool again = false;
    try {
      again = tick();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      report(e);
    }
    it = timers_.find(id);
    if (it == timers_.end()) continue;
    if (again && it->second.interval > 0) {
      // Missed ticks aren't made up in a burst: due 100, interval 50, now 400 gives 400, not 150.
      it->second.due =
          std::max(it->second.due + std::chrono::milliseconds(it->second.interval), now);
    } else {
      timers_.erase(it);
    }
  }
}

}  // namespace vcl
