// The standard report of an exception: its text, that the loop goes on after one, and that out
// of memory ends it.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <new>
#include <string>

#include "vcl/application.h"
#include "vcl/exception.h"
#include "vcl/timer_queue.h"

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
      vcl::Timers().Start(0, 0, []() -> bool { throw vcl::Exception("Chyba obsluhy"); });
  const vcl::TimerHandle next = vcl::Timers().Start(0, 0, [&later] {
    ++later;
    return false;
  });
  ::testing::internal::CaptureStderr();
  vcl::Application->RunDueTimers(vcl::TApplication::Clock::now() + std::chrono::seconds(1));
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("Lumiraks - Tarvelio: Chyba obsluhy."), std::string::npos) << report;
  EXPECT_EQ(later, 1);
  EXPECT_FALSE(vcl::Timers().NextDue());  // the failed one-shot timer is gone too
}

// Out of memory is a sentence in Czech like every other failure at the start, not the name of
// the exception; once the window has been shown it says the program cannot go on.
TEST(ExceptionReport, OutOfMemoryIsWordedInCzech) {
  vcl::TApplication app;
  app.Title = "Lumiraks - Tarvelio";
  const std::bad_alloc plain;
  const std::bad_array_new_length tooLong;
  for (const std::exception* e :
       {static_cast<const std::exception*>(&plain), static_cast<const std::exception*>(&tooLong)}) {
    SCOPED_TRACE(e->what());
    ::testing::internal::CaptureStderr();
    app.ShowException(*e);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Lumiraks - Tarvelio: Nelze spustit program: nedostatek paměti.\n");
  }
}

// A handler that runs out of memory is not reported while the loop goes on: the program cannot
// go on, so it reaches the loop's end (where the entry point reports it), and the timers after
// it do not run.
TEST(ExceptionReport, OutOfMemoryInAHandlerEndsTheLoop) {
  vcl::TApplication app;
  int later = 0;
  const vcl::TimerHandle failing =
      vcl::Timers().Start(0, 0, []() -> bool { throw std::bad_alloc(); });
  const vcl::TimerHandle next = vcl::Timers().Start(1, 0, [&later] {
    ++later;
    return false;
  });
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(app.RunDueTimers(vcl::TApplication::Clock::now() + std::chrono::seconds(1)),
               std::bad_alloc);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(later, 0);
}

#if !defined(__SANITIZE_ADDRESS__)
// Where the C++ library cannot even make the exception for a failed allocation, it ends the
// process with no exception in flight: with no memory left that is the out-of-memory report and
// status 1, not an abort; with memory left, an abort still. (The sanitizers' allocator does not
// return null.)
TEST(ExceptionReportDeathTest, NoMemoryForTheExceptionIsStillTheReport) {
  const auto exhausted = [] {
    vcl::Application->Title = "Lumiraks - Tarvelio";
    vcl::Application->Initialize();
    struct rlimit none {};
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmSize:", 0) == 0)
        none.rlim_cur = none.rlim_max = std::stoul(line.substr(7)) * 1024;
    }
    setrlimit(RLIMIT_AS, &none);
    void* volatile block = nullptr;  // volatile: the compiler may not leave the loop out
    do {
      block = std::malloc(256);
    } while (block != nullptr);
    std::terminate();
  };
  EXPECT_EXIT(exhausted(), ::testing::ExitedWithCode(1),
              "^Lumiraks - Tarvelio: Nelze spustit program: nedostatek paměti.\n$");
  EXPECT_EXIT(
      {
        vcl::Application->Initialize();
        std::terminate();
      },
      ::testing::KilledBySignal(SIGABRT), "");
}
#endif

}  // namespace
