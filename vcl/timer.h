#pragma once

namespace vcl {

class TApplication;

// A running timer of the application, owned by whoever started it. Letting the handle go stops
// the timer, so a tick can never reach an owner that is already destroyed.
class TimerHandle {
 public:
  TimerHandle() = default;
  TimerHandle(TApplication& application, int id) : application_(&application), id_(id) {}
  TimerHandle(TimerHandle&& other) noexcept : application_(other.application_), id_(other.id_) {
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
    application_ = nullptr;
    id_ = 0;
  }

  TApplication* application_ = nullptr;
  int id_ = 0;
};

}  // namespace vcl
