// The sound channel on the desktop's real output, played through SDL's disk audio driver, which
// writes everything the device plays to a file in real time, so the tests can see what was heard
// and where it started. The channel's decisions alone are tested over a fake output
// (sound_channel_test.cpp).
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/wave_fixture.h"
#include "vcl/platform/platform.h"
#include "vcl/resources.h"
#include "vcl/sound.h"
#include "vcl/sound_channel.h"
#include "vcl/wave.h"

namespace {

using wave_fixture::MakeWave;
using wave_fixture::Ramp;

constexpr int kRecordingSamples = 30000;  // 0.68 s at 44.1 kHz, and within the ramp's range

// A stretch of consecutive ramp values: which ramp (its sign), where it starts, how long.
struct RampRun {
  int ramp;
  int first;
  int length;
  bool operator==(const RampRun&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RampRun& run) {
  return out << "{ramp " << run.ramp << ", from " << run.first << ", " << run.length << " samples}";
}

std::vector<RampRun> Runs(const std::vector<std::int16_t>& output) {
  std::vector<RampRun> runs;
  int previous = 0;
  for (int sample : output) {
    const int sign = sample > 0 ? 1 : -1;
    if (sample != 0 && previous != 0 && sample == previous + sign) {
      ++runs.back().length;
    } else if (sample != 0) {
      runs.push_back({sign, sign * sample, 1});
    }
    previous = sample;
  }
  return runs;
}

std::optional<std::size_t> FirstAudible(const std::vector<std::int16_t>& output) {
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] != 0) return i;
  }
  return std::nullopt;
}

class SoundPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* driver = std::getenv("SDL_AUDIODRIVER")) savedDriver_ = driver;
    static int counter = 0;
    output_ = std::filesystem::temp_directory_path() /
              ("tarvelio-sound-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    UseDriver("disk", output_.string());
    RestartAudio();
  }

  void TearDown() override {
    channel_.reset();
    QuitAudio();
    if (savedDriver_) {
      setenv("SDL_AUDIODRIVER", savedDriver_->c_str(), 1);
    } else {
      unsetenv("SDL_AUDIODRIVER");
    }
    unsetenv("SDL_DISKAUDIOFILE");
    std::error_code ignored;
    std::filesystem::remove(output_, ignored);
  }

  // SDL chooses its driver when its audio starts: shutting it down makes the output start it
  // afresh for the next sound, reading SDL_AUDIODRIVER and SDL_DISKAUDIOFILE again.
  static void QuitAudio() {
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // A new channel, with nothing decoded, on audio started afresh.
  void RestartAudio() {
    channel_.reset();
    QuitAudio();
    channel_.emplace(vcl::platform::SystemAudioOutput());
  }

  static void UseDriver(const std::string& driver, const std::string& file) {
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  }

  std::vector<std::int16_t> Output() const {
    std::ifstream in(output_, std::ios::binary);
    std::vector<std::int16_t> samples;
    char pair[2];
    while (in.read(pair, 2)) {
      samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(pair[0]) |
                                                  static_cast<std::uint8_t>(pair[1]) << 8));
    }
    return samples;
  }

  // The disk driver writes in real time, one device buffer at a time: poll, but not forever.
  bool WaitForOutput(const std::function<bool(const std::vector<std::int16_t>&)>& done) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done(Output())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // The device is closed by the event loop once the sound is over: run the loop's wait, as the
  // program does, until the channel says its device is closed.
  bool PumpEventsUntilDeviceClosed() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool closed = false;
    vcl::platform::RunLoop([&](std::span<const vcl::platform::Event>) -> std::optional<int> {
      closed = !channel_->OutputOpen();
      if (closed || std::chrono::steady_clock::now() > deadline) return std::nullopt;
      return 10;
    });
    return closed;
  }

  bool WaitUntilAudible() const {
    return WaitForOutput([](const auto& out) { return FirstAudible(out).has_value(); });
  }

  std::filesystem::path output_;
  std::optional<std::string> savedDriver_;
  std::optional<vcl::SoundChannel> channel_;
  // Played waves must outlive the channel's use of them: the fixture owns them until TearDown.
  const std::vector<std::uint8_t> recording_ = MakeWave(Ramp(kRecordingSamples));
};

TEST_F(SoundPlayback, PlaysTheWholeRecordingOnceThenClosesTheDevice) {
  channel_->Play(recording_);
  EXPECT_TRUE(channel_->Playing());
  EXPECT_TRUE(channel_->OutputOpen());

  // An open device would keep writing silence (and waking the processor) for ever.
  ASSERT_TRUE(PumpEventsUntilDeviceClosed());
  EXPECT_FALSE(channel_->Playing());
  // Every sample was heard before the close, and only once.
  EXPECT_EQ(Runs(Output()), (std::vector<RampRun>{{1, 1, kRecordingSamples}}));
}

// The end of the first sound is already on its way to the event loop when the second starts
// on the same device: that stale news must not close the device under the second.
TEST_F(SoundPlayback, AnEndPostedBeforeARestartDoesNotCloseTheNewSound) {
  const std::vector<std::uint8_t> blip = MakeWave(Ramp(100));
  channel_->Play(blip);
  // Two device buffers of silence after the blip: the callback has seen the end and posted it.
  ASSERT_TRUE(WaitForOutput([](const auto& out) {
    auto start = FirstAudible(out);
    return start && out.size() >= *start + 100 + 2 * 1024;
  }));
  ASSERT_TRUE(channel_->OutputOpen()) << "nothing ran the event loop, yet the device closed";

  channel_->Play(recording_);
  // The loop runs what was posted, for a little while.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
  vcl::platform::RunLoop([&](std::span<const vcl::platform::Event>) -> std::optional<int> {
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    return 5;
  });
  EXPECT_TRUE(channel_->OutputOpen());
  EXPECT_TRUE(channel_->Playing());

  ASSERT_TRUE(PumpEventsUntilDeviceClosed());
  EXPECT_EQ(Runs(Output()), (std::vector<RampRun>{{1, 1, 100}, {1, 1, kRecordingSamples}}));
}

struct Restart {
  const char* name;
  std::vector<std::uint8_t> second;  // empty: the first recording's own bytes again
  int secondRamp;
  // The device stays open for a wave of its format, so the disk driver's file holds both
  // sounds; another format reopens it, and the driver starts a new file.
  std::size_t runsHeard;
};

void PrintTo(const Restart& restart, std::ostream* out) {
  *out << restart.name;
}

class SoundRestart : public SoundPlayback, public ::testing::WithParamInterface<Restart> {};

TEST_P(SoundRestart, StartingAgainCutsTheFirstShortAndPlaysTheSecondFromItsBeginning) {
  const Restart& restart = GetParam();
  channel_->Play(recording_);
  ASSERT_TRUE(WaitForOutput([](const auto& out) {
    auto runs = Runs(out);
    return !runs.empty() && runs[0].length >= 1000;
  }));
  channel_->Play(restart.second.empty() ? recording_ : restart.second);
  ASSERT_TRUE(WaitForOutput([&](const auto& out) {
    auto runs = Runs(out);
    return !runs.empty() && runs.back().ramp == restart.secondRamp &&
           runs.back().length == kRecordingSamples;
  })) << ::testing::PrintToString(Runs(Output()));

  // Every run starts at a recording's first sample: any mixing of two copies would show up as
  // sums breaking a run somewhere in the middle.
  std::vector<RampRun> runs = Runs(Output());
  const RampRun secondFromItsStart{restart.secondRamp, 1, kRecordingSamples};
  EXPECT_EQ(runs.back(), secondFromItsStart);
  for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
    EXPECT_EQ(runs[i].ramp, 1) << runs[i];
    EXPECT_EQ(runs[i].first, 1) << runs[i];
    EXPECT_LT(runs[i].length, kRecordingSamples) << "the first recording was not cut short";
  }
  EXPECT_EQ(runs.size(), restart.runsHeard) << ::testing::PrintToString(runs);
}

INSTANTIATE_TEST_SUITE_P(, SoundRestart,
                         ::testing::Values(Restart{"SameRecording", {}, 1, 2},
                                           Restart{"OtherRateAndSamples",
                                                   MakeWave(Ramp(kRecordingSamples, -1), 22050), -1,
                                                   1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundPlayback, StopSilencesAtOnceAndClosesTheDevice) {
  channel_->Play(recording_);
  ASSERT_TRUE(WaitUntilAudible());
  channel_->Stop();
  EXPECT_FALSE(channel_->Playing());
  EXPECT_FALSE(channel_->OutputOpen());
  const std::size_t atStop = Output().size();

  // Closing joins the audio thread: the disk driver's file is final at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<std::int16_t> output = Output();
  EXPECT_EQ(output.size(), atStop) << "the device still writes after the stop";
  const std::vector<RampRun> runs = Runs(output);
  ASSERT_EQ(runs.size(), 1U);
  EXPECT_LT(runs[0].length, kRecordingSamples) << "the recording was not cut short";
}

TEST_F(SoundPlayback, StopWhileSilentChangesNothing) {
  channel_->Stop();
  EXPECT_FALSE(channel_->Playing());
  EXPECT_FALSE(std::filesystem::exists(output_)) << "stopping opened the audio device";

  const std::vector<std::uint8_t> blip = MakeWave(Ramp(100));
  channel_->Play(blip);
  ASSERT_TRUE(WaitForOutput([](const auto& out) { return !Runs(out).empty(); }));
  ASSERT_TRUE(PumpEventsUntilDeviceClosed());
  channel_->Stop();
  channel_->Stop();
  EXPECT_FALSE(channel_->Playing());

  // The channel still works after being stopped with nothing to stop. A new device starts the
  // disk driver's file afresh.
  channel_->Play(recording_);
  ASSERT_TRUE(WaitForOutput([](const auto& out) {
    auto runs = Runs(out);
    return !runs.empty() && runs[0].length >= 1000;
  }));
  EXPECT_EQ(Runs(Output())[0].first, 1);
}

TEST_F(SoundPlayback, TheEmbeddedCommentaryPlaysFromItsFirstSample) {
  const std::span<const std::uint8_t> commentary = vcl::FindResource("AUDIO1");
  if (commentary.empty()) GTEST_SKIP() << "the recording is not embedded in this build";
  // Unpacked as the packed-recording test checks it against the WAVE it was made from.
  const std::optional<vcl::WaveSamples> wave = vcl::ReadWave(commentary);
  ASSERT_TRUE(wave.has_value());
  const std::vector<std::int16_t>& samples = wave->samples;
  // Both the device and the recording begin with silence: align them on their first sound.
  const auto soundStart = FirstAudible(samples);
  ASSERT_TRUE(soundStart) << "the recording is all silence";
  const auto compared = std::min<std::size_t>(4000, samples.size() - *soundStart);
  const std::vector<std::int16_t> expected(
      samples.begin() + static_cast<std::ptrdiff_t>(*soundStart),
      samples.begin() + static_cast<std::ptrdiff_t>(*soundStart + compared));

  channel_->Play(vcl::FindResource("AUDIO1"));
  EXPECT_TRUE(channel_->Playing());
  ASSERT_TRUE(WaitForOutput([&](const auto& out) {
    auto start = FirstAudible(out);
    return start && out.size() >= *start + compared;
  }));
  const std::vector<std::int16_t> output = Output();
  const auto heard = output.begin() + static_cast<std::ptrdiff_t>(*FirstAudible(output));
  EXPECT_EQ(std::vector<std::int16_t>(heard, heard + static_cast<std::ptrdiff_t>(compared)),
            expected);
  EXPECT_GE(*FirstAudible(output), *soundStart) << "the recording's opening silence was skipped";
  channel_->Stop();
}

// A sound that found no device is silent, and the next one tries again: the driver is chosen
// afresh (a sound server started meanwhile) and the device opened afresh (speakers plugged in).
TEST_F(SoundPlayback, AFailedDeviceIsTriedAgainOnTheNextSound) {
  const std::filesystem::path laterFolder = output_.string() + ".later";
  const std::string appearsLater = (laterFolder / "sound").string();
  const struct {
    const char* what;
    const char* failingDriver;
    const char* thenDriver;  // the same file for both
    std::string file;
  } cases[] = {
      {"no such driver, then a driver that works", "tarvelio-no-such-driver", "disk",
       output_.string()},
      {"the device's folder appears later", "disk", "disk", appearsLater},
      // Only a restart of the audio subsystem picks up a driver other than the failed one.
      {"the device cannot open, then another driver works", "disk", "dummy", appearsLater},
  };
  for (const auto& failure : cases) {
    SCOPED_TRACE(failure.what);
    RestartAudio();
    std::filesystem::remove_all(laterFolder);
    UseDriver(failure.failingDriver, failure.file);
    channel_->Play(recording_);
    EXPECT_FALSE(channel_->Playing());
    EXPECT_FALSE(channel_->OutputOpen());
    channel_->Stop();

    if (std::string(failure.thenDriver) == "disk") std::filesystem::create_directory(laterFolder);
    UseDriver(failure.thenDriver, failure.file);
    channel_->Play(recording_);
    EXPECT_TRUE(channel_->Playing()) << "the failure was remembered";
    if (std::string(failure.thenDriver) == "disk") {
      EXPECT_TRUE(WaitForOutput([&](const auto&) {
        std::error_code ignored;
        return std::filesystem::file_size(failure.file, ignored) > 0;
      }));
    }
    channel_->Stop();
  }
  std::filesystem::remove_all(laterFolder);
}

using SoundExitDeathTest = SoundPlayback;

// Leaving the process while the recording plays runs the exit handler and the static
// destructors with SDL's audio thread still going: neither may crash or hang.
TEST_F(SoundExitDeathTest, ExitWhilePlayingEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        vcl::PlayWave(recording_);  // the program's own channel, which is never destroyed
        WaitUntilAudible();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
