#pragma once

namespace vcl {

class TimerQueue;

// A running timer of the program's TimerQueue (vcl/timer_queue.h), owned by whoever started it.
// Letting the handle go stops the timer, so a tick can never reach an owner that is already
// destroyed.
class TimerHandle {
 public:
  TimerHandle() = default;
  TimerHandle(TimerQueue& queue, int id) : queue_(&queue), id_(id) {}
  TimerHandle(TimerHandle&& other) noexcept : queue_(other.queue_), id_(other.id_) {
    other.Release();
  }
  TimerHandle& operator=(TimerHandle&& other) noexcept;
  TimerHandle(const TimerHandle&) = delete;
  TimerHandle& operator=(const TimerHandle&) = delete;
  ~TimerHandle() { Stop(); }

  // Stops the timer if it still runs; afterwards the handle holds nothing.
  void Stop() noexcept;
  // True while the timer is due to tick again.
  bool Running() const;

 private:
  void Release() {
    queue_ = nullptr;
    id_ = 0;
  }

  TimerQueue* queue_ = nullptr;
  int id_ = 0;
};

}  // namespace vcl
