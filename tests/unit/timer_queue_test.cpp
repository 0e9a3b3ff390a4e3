#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>

#include "vcl/timer_queue.h"

namespace {

using Clock = vcl::TimerQueue::Clock;

// Runs what the process's queue has due ms from now, with no application; none of these
// ticks throws.
void RunDue(int ms) {
  vcl::Timers().RunDue(Clock::now() + std::chrono::milliseconds(ms),
                       [](const std::exception& e) { ADD_FAILURE() << e.what(); });
}

// An owner that forgets nothing: its tick writes into itself. If the timer outlived it, the
// write would land in freed memory, which AddressSanitizer reports.
struct Ticker {
  int ticks = 0;
  vcl::TimerHandle timer;
  Ticker() {
    timer = vcl::Timers().Start(10, 10, [this] {
      ++ticks;
      return true;
    });
  }
};

TEST(TimerHandle, AnOwnerDestroyedWhileItsTimerRunsIsNeverTicked) {
  auto owner = std::make_unique<Ticker>();
  RunDue(50);
  ASSERT_EQ(owner->ticks, 1);
  ASSERT_TRUE(owner->timer.Running());
  owner.reset();
  EXPECT_FALSE(vcl::Timers().NextDue());
  RunDue(5000);
}

TEST(TimerHandle, MovingKeepsTheTimerAndReplacingStopsTheOldOne) {
  int first = 0;
  int second = 0;
  vcl::TimerHandle a = vcl::Timers().Start(0, 0, [&] { return ++first, false; });
  vcl::TimerHandle b = std::move(a);
  EXPECT_FALSE(a.Running());  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
  EXPECT_TRUE(b.Running());
  b = vcl::Timers().Start(0, 0, [&] { return ++second, false; });
  RunDue(10);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(b.Running());  // a one-shot timer ends after its tick
}

TEST(TimerHandle, ARepeatingTimerEndsWhenItsTickSaysSoOrWhenItStopsItself) {
  int ticks = 0;
  vcl::TimerHandle repeating = vcl::Timers().Start(0, 100, [&] { return ++ticks < 3; });
  for (int i = 0; i < 10; ++i) RunDue(100 * i + 1);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(repeating.Running());

  int selfStopped = 0;
  vcl::TimerHandle self;
  self = vcl::Timers().Start(0, 100, [&] {
    ++selfStopped;
    self.Stop();  // from inside its own tick
    return true;
  });
  for (int i = 0; i < 5; ++i) RunDue(100 * i + 1);
  EXPECT_EQ(selfStopped, 1);
  EXPECT_FALSE(vcl::Timers().NextDue());
}

}  // namespace
