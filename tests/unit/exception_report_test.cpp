// The standard report of an exception: its text, and that the loop goes on after one.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "vcl/application.h"
#include "vcl/exception.h"

namespace {

TEST(ExceptionReport, AddsAFullStopOnlyWhereNeeded) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Cannot open the display", "Cannot open the display."},
      {"Done.", "Done."},
      {"Really?", "Really?."},
      {"(see above)", "(see above)"},  // ')' sorts before '.'
      {"list, ", "list, "},
      {"Chyba v souboru ř", "Chyba v souboru ř."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(vcl::TApplication::ReportText(c.message), c.shown);
}

// A handler that throws while the loop runs is reported, and the loop goes on: here through
// the timers, which the loop runs the same way as input. With no display the report goes to
// standard error.
TEST(ExceptionReport, AFailingHandlerIsReportedAndTheRestStillRuns) {
  vcl::Application->Title = "Lumiraks - Tarvelio";
  int later = 0;
  const vcl::TimerHandle failing =
      vcl::Application->StartTimer(0, 0, []() -> bool { throw vcl::Exception("Chyba obsluhy"); });
  const vcl::TimerHandle next = vcl::Application->StartTimer(0, 0, [&later] {
    ++later;
    return false;
  });
  ::testing::internal::CaptureStderr();
  vcl::Application->RunDueTimers(vcl::TApplication::Clock::now() + std::chrono::seconds(1));
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("Lumiraks - Tarvelio: Chyba obsluhy."), std::string::npos) << report;
  EXPECT_EQ(later, 1);
  EXPECT_FALSE(vcl::Application->NextTimerDue());  // the failed one-shot timer is gone too
}

}  // namespace
