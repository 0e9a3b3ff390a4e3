/*
 * Hands over, stops and queries an application's timer; a null application marks a handle that
 * holds none.
 */
#include "vcl/timer.h"

#include "vcl/application.h"

namespace vcl {

TimerHandle& TimerHandle::operator=(TimerHandle&& other) noexcept {
  if (this == &other) return *this;
  Stop();
  application_ = other.application_;
  id_ = other.id_;
  // Otherwise other's destructor would stop the timer just taken over.
  other.Release();
  return *this;
}

void TimerHandle::Stop() noexcept {
  if (application_ != nullptr) application_->StopTimer(id_);
  Release();
}

bool TimerHandle::Running() const {
  return application_ != nullptr && application_->TimerRunning(id_);
}

}  // namespace vcl
