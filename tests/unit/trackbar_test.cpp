// The track bar as the main window holds it: no display involved.
#include <gtest/gtest.h>

#include <chrono>

#include "ui/main.h"
#include "vcl/application.h"
#include "vcl/timer_queue.h"

namespace {

// The window can go away while the channel is still pressed: the repeat must go with it
// rather than tick on a slider that no longer exists.
TEST(TrackBarLifetime, APressHeldWhenTheWindowGoesAwayLeavesNoTimerBehind) {
  {
    TForm1 form;
    form.Create();
    form.MouseDown(vcl::MouseButton::Left, {500, 475});
    ASSERT_TRUE(vcl::Timers().NextDue());
  }
  EXPECT_FALSE(vcl::Timers().NextDue());
  vcl::Application->RunDueTimers(vcl::TApplication::Clock::now() + std::chrono::seconds(5));
}

}  // namespace
