/*
 * Ties a timer's life to one handle by passing its id to the queue.
 */
#include "vcl/timer.h"

#include "vcl/timer_queue.h"

namespace vcl {

TimerHandle& TimerHandle::operator=(TimerHandle&& other) noexcept {
  if (this == &other) return *this;
  // Without this, the timer of the overwritten id would tick on.
  Stop();
  queue_ = other.queue_;
  id_ = other.id_;
  other.Release();
  return *this;
}

void TimerHandle::Stop() noexcept {
  if (queue_ != nullptr) queue_->Stop(id_);
  Release();
}

bool TimerHandle::Running() const {
  return queue_ != nullptr && queue_->Running(id_);
}

}  // namespace vcl
