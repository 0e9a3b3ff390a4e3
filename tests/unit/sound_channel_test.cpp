// The sound channel's decisions, over a fake output that the test pulls and whose event loop it
// runs by hand; and the WAVE reader behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

using vcl::platform::AudioFill;
using vcl::platform::AudioFormat;
using vcl::platform::LoopTask;
using namespace wave_fixture;

enum class Feed { Pull, Queue };
using Samples = std::vector<std::int16_t>;

std::string Describe(const AudioFormat& format) {
  return std::to_string(format.rate) + "/" + std::to_string(format.channels);
}

// The event loop the channel posts to, run by hand.
struct Posted {
  LoopTask task;
  void* context;
};
std::vector<Posted>& PostedTasks() {
  static std::vector<Posted> posted;
  return posted;
}
bool PostToFakeLoop(LoopTask task, void* context) {
  PostedTasks().push_back({task, context});
  return true;
}
void DropFromFakeLoop(void* context) {
  std::erase_if(PostedTasks(), [&](const Posted& p) { return p.context == context; });
}

// Keeps a log of what the channel asked of the device, in order. It is a device of either kind,
// as the test asks.
class FakeOutput final : public vcl::platform::PulledAudioOutput,
                         public vcl::platform::QueuedAudioOutput {
 public:
  explicit FakeOutput(Feed feed) : feed_(feed) { PostedTasks().clear(); }

  // A channel over it, posting to the fake loop.
  vcl::LoopPost Loop() const { return {PostToFakeLoop, DropFromFakeLoop}; }
  vcl::platform::AudioOutput Output() {
    if (feed_ == Feed::Pull) return static_cast<vcl::platform::PulledAudioOutput*>(this);
    return static_cast<vcl::platform::QueuedAudioOutput*>(this);
  }

  bool Open(const AudioFormat& format, AudioFill fill, void* context) override {
    EXPECT_EQ(feed_, Feed::Pull) << "opened a queue-form output";
    const bool fails = failures > 0;
    if (fails) --failures;
    log.push_back((fails ? "failed open " : "open ") + Describe(format));
    if (fails) return false;
    open_ = true;
    fill_ = fill;
    context_ = context;
    return true;
  }

  bool Play(const AudioFormat& format, std::span<const std::int16_t> samples, bool more) override {
    EXPECT_EQ(feed_, Feed::Queue) << "queued on a pulled output";
    const bool fails = failures > 0;
    if (fails) --failures;
    log.push_back((fails ? "failed queue " : "queue ") + Describe(format) + (more ? " more" : ""));
    if (fails) return false;
    open_ = true;
    more_ = more;
    queued.assign(samples.begin(), samples.end());
    return true;
  }

  void Append(std::span<const std::int16_t> samples, bool more) override {
    if (!more_) return;
    log.push_back("append " + std::to_string(samples.size()) + (more ? " more" : ""));
    more_ = more;
    queued.insert(queued.end(), samples.begin(), samples.end());
  }

  std::optional<int> PlayedMs() override { return playedMs; }

  void ShowComing(double fraction) override {
    log.push_back("coming " + std::to_string(static_cast<int>(fraction * 100)) + "%");
  }

  void Close() override {
    if (open_) log.emplace_back("close");
    open_ = false;
    more_ = false;
    fill_ = nullptr;
  }

  bool IsOpen() override { return open_; }

  std::optional<int> HeldFrames() override { return held; }

  bool Prepare() override {
    EXPECT_EQ(feed_, Feed::Queue) << "prepared a pulled output";
    log.emplace_back("prepare");
    return true;
  }

  // What the device's thread does for each buffer.
  Samples Pull(std::size_t count) {
    Samples buffer(count, 0x5A5A);  // anything the fill leaves shows
    if (fill_ == nullptr) {
      ADD_FAILURE() << "pulled a closed output";
      return buffer;
    }
    fill_(context_, buffer);
    return buffer;
  }

  static void RunEventLoop() {
    const std::vector<Posted> tasks = std::move(PostedTasks());
    PostedTasks().clear();
    for (const Posted& p : tasks) p.task(p.context);
  }

  static std::size_t TasksWaiting() { return PostedTasks().size(); }

  // The page's source has played its last sample.
  void QueuedSoundEnded() { open_ = false; }

  int failures = 0;             // the next opens or queues that find no device
  std::optional<int> held = 0;  // frames pulled that the speakers have yet to play
  std::vector<std::string> log;
  Samples queued;
  std::optional<int> playedMs;  // what the queued device's clock says it has played

 private:
  Feed feed_;
  bool open_ = false;
  bool more_ = false;
  AudioFill fill_ = nullptr;
  void* context_ = nullptr;
};

Samples Slice(const Samples& samples, std::size_t from, std::size_t count) {
  return {samples.begin() + static_cast<std::ptrdiff_t>(from),
          samples.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

Samples Silence(std::size_t count) {
  return Samples(count, 0);
}

Samples Joined(Samples a, const Samples& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using Log = std::vector<std::string>;

// The contract of the pulled form, which the desktop's device uses.

TEST(SoundChannelPulled, PlaysEverySampleOnceThenClosesOneBufferAfterTheLast) {
  FakeOutput output(Feed::Pull);
  vcl::SoundChannel channel(output.Output(), output.Loop());
  const Samples ramp = Ramp(2500);
  const auto wave = MakeWave(ramp);
  channel.Play(wave);
  EXPECT_EQ(output.log, (Log{"open 44100/1"}));
  EXPECT_TRUE(channel.Playing());

  EXPECT_EQ(output.Pull(1024), Slice(ramp, 0, 1024));
  EXPECT_EQ(output.Pull(1024), Slice(ramp, 1024, 1024));
  EXPECT_EQ(output.Pull(1024), Joined(Slice(ramp, 2048, 452), Silence(572)));
  EXPECT_FALSE(channel.Playing());
  // The last samples are only on their way to the speakers: the device stays open.
  EXPECT_EQ(output.TasksWaiting(), 0U);
  output.RunEventLoop();
  EXPECT_TRUE(channel.OutputOpen());

  // A whole buffer of silence: now the end goes to the event loop, once.
  EXPECT_EQ(output.Pull(1024), Silence(1024));
  EXPECT_EQ(output.Pull(1024), Silence(1024));
  EXPECT_EQ(output.TasksWaiting(), 1U);
  EXPECT_TRUE(channel.OutputOpen()) << "closed from the device's thread";
  output.RunEventLoop();
  EXPECT_FALSE(channel.OutputOpen());
  EXPECT_EQ(output.log, (Log{"open 44100/1", "close"}));
}

struct Restart {
  const char* name;
  Samples second;
  std::uint32_t secondRate;
  Log log;  // a device open for the format starts the new sound in place
};

void PrintTo(const Restart& restart, std::ostream* out) {
  *out << restart.name;
}

class SoundChannelRestart : public ::testing::TestWithParam<Restart> {};

TEST_P(SoundChannelRestart, StartingAgainPlaysTheSecondFromItsFirstSample) {
  const Restart& restart = GetParam();
  FakeOutput output(Feed::Pull);
  vcl::SoundChannel channel(output.Output(), output.Loop());
  const Samples first = Ramp(3000);
  const auto firstWave = MakeWave(first);
  const auto secondWave = MakeWave(restart.second, restart.secondRate);
  channel.Play(firstWave);
  ASSERT_EQ(output.Pull(1000), Slice(first, 0, 1000));

  channel.Play(restart.second == first ? firstWave : secondWave);
  EXPECT_EQ(output.log, restart.log);
  EXPECT_EQ(output.Pull(1000), Slice(restart.second, 0, 1000));
  EXPECT_TRUE(channel.Playing());
}

INSTANTIATE_TEST_SUITE_P(
    , SoundChannelRestart,
    ::testing::Values(
        Restart{"SameRecording", Ramp(3000), 44100, {"open 44100/1"}},
        Restart{"OtherRecordingSameFormat", Ramp(3000, -1), 44100, {"open 44100/1"}},
        Restart{"OtherRate", Ramp(3000, -1), 22050, {"open 44100/1", "close", "open 22050/1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The end of the first sound is already on its way to the event loop when the second starts in
// place: that stale news must not close the device under the second.
TEST(SoundChannelPulled, AnEndPostedBeforeARestartDoesNotCloseTheNewSound) {
  FakeOutput output(Feed::Pull);
  vcl::SoundChannel channel(output.Output(), output.Loop());
  const auto blip = MakeWave(Ramp(100));
  const Samples recording = Ramp(3000);
  const auto wave = MakeWave(recording);
  channel.Play(blip);
  output.Pull(1024);
  output.Pull(1024);
  ASSERT_EQ(output.TasksWaiting(), 1U);

  channel.Play(wave);
  output.RunEventLoop();
  EXPECT_TRUE(channel.OutputOpen());
  EXPECT_TRUE(channel.Playing());
  EXPECT_EQ(output.Pull(1024), Slice(recording, 0, 1024));
  EXPECT_EQ(output.log, (Log{"open 44100/1"}));
}

// The last sound's end reaches the event loop after the user asked for one still on its way:
// the device closing on its own is no stop, and the awaited sound starts when it comes.
TEST(SoundChannelPulled, TheLastSoundsEndDoesNotCancelAnAwaitedOne) {
  FakeOutput output(Feed::Pull);
  vcl::SoundChannel channel(output.Output(), output.Loop());
  const Samples recording = Ramp(3000);
  const auto wave = MakeWave(recording);
  channel.Play(MakeWave(Ramp(100)));
  output.Pull(1024);
  output.Pull(1024);
  ASSERT_EQ(output.TasksWaiting(), 1U);

  const std::uint64_t ticket = channel.Await();
  output.RunEventLoop();
  channel.PlayAwaited(ticket, wave);
  EXPECT_TRUE(channel.Playing());
  EXPECT_EQ(output.Pull(1024), Slice(recording, 0, 1024));
}

// A channel that goes away takes its device and its news with it.
TEST(SoundChannelPulled, DestroyingTheChannelClosesTheOutputAndDropsItsTasks) {
  FakeOutput output(Feed::Pull);
  const auto blip = MakeWave(Ramp(10));
  {
    vcl::SoundChannel channel(output.Output(), output.Loop());
    channel.Play(blip);
    output.Pull(1024);
    output.Pull(1024);
    ASSERT_EQ(output.TasksWaiting(), 1U);
  }
  EXPECT_FALSE(output.IsOpen());
  EXPECT_EQ(output.TasksWaiting(), 0U);
}

// The contract of the queued form, which the page uses: the output plays a whole sound and
// says when it is over.
TEST(SoundChannelQueued, EachSoundIsHandedOverWholeAndPlaysUntilTheOutputEndsIt) {
  FakeOutput output(Feed::Queue);
  vcl::SoundChannel channel(output.Output(), output.Loop());
  const Samples stereo = Ramp(400);
  const auto first = MakeWave(stereo, 22050, 2);
  const auto second = MakeWave(Ramp(300, -1));
  channel.Play(first);
  EXPECT_EQ(output.queued, stereo);
  EXPECT_TRUE(channel.Playing());
  channel.Play(second);
  EXPECT_EQ(output.queued, Ramp(300, -1));
  channel.Play(first);
  EXPECT_EQ(output.queued, stereo);
  EXPECT_EQ(output.log, (Log{"queue 22050/2", "queue 44100/1", "queue 22050/2"}));
  output.QueuedSoundEnded();
  EXPECT_FALSE(channel.Playing());
  EXPECT_EQ(output.TasksWaiting(), 0U);
}

// What both forms promise alike.
class SoundChannelBothForms : public ::testing::TestWithParam<Feed> {
 protected:
  // Whether the recording has just started from its first sample.
  bool StartedFromTheFirstSample(const Samples& recording) {
    if (GetParam() == Feed::Queue) return output_.IsOpen() && output_.queued == recording;
    return output_.IsOpen() && output_.Pull(64) == Slice(recording, 0, 64);
  }

  static std::string Opened() {
    return GetParam() == Feed::Pull ? "open 44100/1" : "queue 44100/1";
  }

  FakeOutput output_{GetParam()};
  vcl::SoundChannel channel_{output_.Output(), output_.Loop()};
  const Samples ramp_ = Ramp(1000);
  const std::vector<std::uint8_t> recording_ = MakeWave(ramp_);
};

TEST_P(SoundChannelBothForms, StopClosesTheOutputAndAStopInSilenceDoesNothing) {
  channel_.Stop();
  EXPECT_EQ(output_.log, Log{});
  channel_.Play(recording_);
  channel_.Stop();
  EXPECT_FALSE(channel_.Playing());
  EXPECT_FALSE(channel_.OutputOpen());
  channel_.Stop();
  EXPECT_EQ(output_.log, (Log{Opened(), "close"}));

  channel_.Play(recording_);
  EXPECT_TRUE(StartedFromTheFirstSample(ramp_));
}

TEST_P(SoundChannelBothForms, AFailedOutputIsSilentAndTriedAgainOnTheNextSound) {
  output_.failures = 1;
  channel_.Play(recording_);
  EXPECT_FALSE(channel_.Playing());
  EXPECT_FALSE(channel_.OutputOpen());
  channel_.Play(recording_);
  EXPECT_TRUE(channel_.Playing()) << "the failure was remembered";
  EXPECT_TRUE(StartedFromTheFirstSample(ramp_));
  EXPECT_EQ(output_.log, (Log{"failed " + Opened(), Opened()}));
}

std::vector<std::uint8_t> Edited(std::vector<std::uint8_t> wave, std::size_t at,
                                 std::vector<std::uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), wave.begin() + static_cast<std::ptrdiff_t>(at));
  return wave;
}

TEST_P(SoundChannelBothForms, UnplayableBytesStopTheSoundAndStaySilent) {
  const std::vector<std::uint8_t> valid = MakeWave(Ramp(1000));
  const std::string text = "this is not a wave at all, just some text of a fair length";
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"nothing", {}},
      {"text", {text.begin(), text.end()}},
      {"header cut short", {valid.begin(), valid.begin() + 20}},
      {"no data chunk", {valid.begin(), valid.begin() + 36}},
      {"not RIFF", Edited(valid, 0, {'J', 'U', 'N', 'K'})},
      {"unknown encoding", Edited(valid, 20, {0x34, 0x12})},
      {"no channels", Edited(valid, 22, {0, 0})},
      {"zero sample rate", Edited(valid, 24, {0, 0, 0, 0})},
  };
  for (const auto& garbage : cases) {
    SCOPED_TRACE(garbage.what);
    channel_.Play(recording_);
    ASSERT_TRUE(channel_.Playing());
    output_.log.clear();
    channel_.Play(garbage.bytes);
    EXPECT_FALSE(channel_.Playing());
    EXPECT_EQ(output_.log, Log{"close"});
  }
}

TEST_P(SoundChannelBothForms, ResourcesThatAreNoSoundStaySilent) {
  for (const char* name : {"NO_SUCH_SOUND", "font:Arial Narrow", ""}) {
    SCOPED_TRACE(name);
    channel_.Play(recording_);
    ASSERT_TRUE(channel_.Playing());
    channel_.Play(vcl::FindResource(name));
    EXPECT_FALSE(channel_.Playing());
  }
}

// The recordings are embedded and never change: the same address is decoded once.
TEST_P(SoundChannelBothForms, TheSameBytesAreDecodedOnce) {
  std::vector<std::uint8_t> wave = MakeWave(ramp_);
  channel_.Play(wave);
  wave[44] = 0x77;  // the first sample, changed behind the channel's back
  channel_.Play(wave);
  EXPECT_TRUE(StartedFromTheFirstSample(ramp_));
}

// A sound whose bytes come later (the page's recording): the user's action stops what plays and
// readies the output; the sound starts when its bytes come, once, unless the user chose
// otherwise meanwhile.
TEST_P(SoundChannelBothForms, AwaitingStopsWhatPlaysAndReadiesTheOutput) {
  channel_.Play(MakeWave(Ramp(300, -1)));
  output_.log.clear();
  channel_.Await();
  EXPECT_FALSE(channel_.Playing());
  EXPECT_EQ(output_.log, GetParam() == Feed::Queue ? (Log{"close", "prepare"}) : Log{"close"});
}

TEST_P(SoundChannelBothForms, AnAwaitedSoundStartsOnArrivalUnlessTheUserChoseOtherwise) {
  const auto other = MakeWave(Ramp(500, -1));
  const struct {
    const char* meanwhile;
    std::function<void(vcl::SoundChannel&)> act;
    bool plays;
  } cases[] = {
      {"nothing", [](vcl::SoundChannel&) {}, true},
      {"a stop", [](vcl::SoundChannel& c) { c.Stop(); }, false},
      {"another sound", [&](vcl::SoundChannel& c) { c.Play(other); }, false},
      {"a second ask, whose own answer is the one to play", [](vcl::SoundChannel& c) { c.Await(); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meanwhile);
    channel_.Stop();
    const std::uint64_t ticket = channel_.Await();
    c.act(channel_);
    channel_.PlayAwaited(ticket, recording_);
    EXPECT_EQ(StartedFromTheFirstSample(ramp_), c.plays);
    // Every ask is answered: a second answer to the same ask restarts nothing.
    const Log answered = output_.log;
    channel_.PlayAwaited(ticket, recording_);
    EXPECT_EQ(output_.log, answered);
  }
}

// Captions follow this count: from the start as if the sound played, also where no device could
// be opened, until its end or a stop.
TEST_P(SoundChannelBothForms, ThePositionCountsFromTheStartUntilTheEndOrAStop) {
  using Clock = vcl::SoundChannel::Clock;
  using std::chrono::milliseconds;
  const std::vector<std::uint8_t> second = MakeWave(Samples(44100));  // 1000 ms
  EXPECT_FALSE(channel_.PositionMs(Clock::now()));
  output_.failures = 1;
  const Clock::time_point before = Clock::now();
  channel_.Play(second);
  const Clock::time_point after = Clock::now();
  ASSERT_FALSE(channel_.OutputOpen());
  const std::optional<int> at = channel_.PositionMs(after + milliseconds(400));
  ASSERT_TRUE(at);
  EXPECT_LE(*at, 400 + std::chrono::duration_cast<milliseconds>(after - before).count());
  EXPECT_GE(*at, 400);
  EXPECT_FALSE(channel_.PositionMs(after + milliseconds(1000))) << "past its end";

  channel_.Play(second);
  EXPECT_TRUE(channel_.PositionMs(Clock::now()));
  channel_.Stop();
  EXPECT_FALSE(channel_.PositionMs(Clock::now()));
  channel_.Play(second);
  channel_.Await();
  EXPECT_FALSE(channel_.PositionMs(Clock::now())) << "a sound awaited has not started";
}

// Where the output can tell how much it has played, the position is that: a device that stops
// pulling (a sound server that suspends its output) stops the captions with the sound. The clock
// still bounds it, and an output that cannot tell is counted by the clock alone.
TEST(SoundChannelPulled, ThePositionFollowsWhatTheDeviceHasPlayed) {
  using Clock = vcl::SoundChannel::Clock;
  using std::chrono::milliseconds;
  FakeOutput output(Feed::Pull);
  output.held = 441;  // 10 ms
  vcl::SoundChannel channel(output.Output(), output.Loop());
  const auto stereo = MakeWave(Samples(2 * 44100), 44100, 2);  // 1000 ms
  const Clock::time_point played = Clock::now();
  channel.Play(stereo);
  const Clock::time_point later = Clock::now() + milliseconds(5000);  // the clock bounds nothing
  EXPECT_EQ(channel.PositionMs(later), 0) << "nothing played yet, however long since the start";
  output.Pull(2 * 441);
  EXPECT_EQ(channel.PositionMs(later), 0) << "what was pulled is all still in the device";
  output.Pull(2 * 4410);
  EXPECT_EQ(channel.PositionMs(later), 100);
  EXPECT_EQ(channel.PositionMs(later + milliseconds(3000)), 100) << "the device stopped pulling";
  const Clock::time_point now = Clock::now();
  EXPECT_LE(channel.PositionMs(now).value_or(1000),
            std::chrono::duration_cast<milliseconds>(now - played).count())
      << "ahead of the time since the start";
  output.Pull(2 * (44100 - 4410 - 441));
  EXPECT_EQ(channel.PositionMs(later), 990) << "the last 10 ms are still in the device";
  output.Pull(2 * 441);
  EXPECT_FALSE(channel.PositionMs(later)) << "played to its end";

  // Started again in place: counted from the new start, behind what the device still holds.
  channel.Play(stereo);
  const Clock::time_point restarted = Clock::now();
  ASSERT_EQ(output.log, (Log{"open 44100/2"}));
  output.Pull(2 * 441 + 2 * 2205);
  EXPECT_EQ(channel.PositionMs(later), 50);

  output.held.reset();  // a device that cannot tell
  EXPECT_GE(channel.PositionMs(restarted + milliseconds(800)).value_or(0), 800);
}

// A recording that comes in parts over a page's link starts once the rest will come in time.
TEST(SoundChannelArrival, StartsOnceTheRestWillComeBeforeItIsPlayed) {
  // 800 000 bytes of a 17 s sound: 50 000 bytes a second take 16 s for all of them.
  const struct {
    const char* what;
    vcl::Arrival arrival;
    bool starts;
  } cases[] = {
      {"all of it has come", {800000, 800000, 800000, 0, 17}, true},
      {"the rate not yet measured long enough", {400000, 800000, 300000, 0.3, 17}, false},
      {"nothing since the measure began", {100000, 800000, 100000, 2, 17}, false},
      {"the size not known", {100000, 0, 0, 2, 17}, false},
      {"at twice the sound's rate, soon", {100000, 800000, 0, 1, 17}, true},
      {"barely its rate, 60 KB in", {60000, 800000, 0, 1.2, 17}, false},
      {"barely its rate, 100 KB in", {100000, 800000, 0, 2, 17}, true},
      {"slower than it plays", {200000, 800000, 0, 5, 17}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vcl::ArrivesInTime(c.arrival), c.starts);
  }
}

// On the page's queued output: until it can start the output shows how much has come; then it
// plays what is unpacked and the rest as it comes, once, and the whole's arrival restarts
// nothing; where it is, is what the output says it has played.
TEST(SoundChannelArrival, PlaysAsItComesOnAQueuedOutput) {
  const std::span<const std::uint8_t> recording = vcl::FindResource("AUDIO1");
  if (recording.empty()) GTEST_SKIP() << "the recording is not embedded in this build";
  const std::optional<vcl::WaveSamples> whole = vcl::ReadWave(recording);
  ASSERT_TRUE(whole.has_value());
  FakeOutput output(Feed::Queue);
  vcl::SoundChannel channel(output.Output(), output.Loop());
  const std::uint64_t ticket = channel.Await();
  const std::size_t total = recording.size();
  channel.Arriving(ticket, recording.first(20000), total);
  EXPECT_EQ(output.log, (Log{"prepare", "coming 2%"}));
  EXPECT_FALSE(channel.PositionMs(vcl::SoundChannel::Clock::now())) << "nothing plays yet";
  // Its bytes keep coming at about 56 000 a second: a 17 s sound can start well before the rest.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  channel.Arriving(ticket, recording.first(65000), total);
  ASSERT_EQ(output.log.size(), 3U) << output.log.back();
  EXPECT_EQ(output.log[2], "queue 44100/1 more");
  const std::size_t first = output.queued.size();
  EXPECT_GT(first, 0U);
  channel.Arriving(ticket, recording.first(300000), total);
  channel.Arriving(ticket, recording.first(300000), total);  // nothing new: nothing appended
  ASSERT_EQ(output.log.size(), 4U);
  EXPECT_GT(output.queued.size(), first);
  output.playedMs = 1500;
  EXPECT_EQ(channel.PositionMs(vcl::SoundChannel::Clock::now()), 1500);
  output.playedMs = 0;  // the device still starting: the captions wait with it
  EXPECT_EQ(channel.PositionMs(vcl::SoundChannel::Clock::now() + std::chrono::seconds(5)), 0);
  channel.PlayAwaited(ticket, recording);
  EXPECT_EQ(output.log.back().rfind("append ", 0), 0U);
  EXPECT_EQ(output.log.back().find("more"), std::string::npos) << "the end was not told";
  EXPECT_EQ(output.queued, whole->samples);
  EXPECT_EQ(std::count(output.log.begin(), output.log.end(), "queue 44100/1 more"), 1);
  // Played again, it is the whole, unpacked once already.
  channel.Play(recording);
  EXPECT_EQ(output.log.back(), "queue 44100/1");
  EXPECT_EQ(output.queued, whole->samples);
}

TEST(SoundChannelArrival, AStopOrALostLinkEndsWhatCameAndAPulledOutputWaitsForTheWhole) {
  const std::span<const std::uint8_t> recording = vcl::FindResource("AUDIO1");
  if (recording.empty()) GTEST_SKIP() << "the recording is not embedded in this build";
  {
    FakeOutput output(Feed::Queue);
    vcl::SoundChannel channel(output.Output(), output.Loop());
    const std::uint64_t ticket = channel.Await();
    channel.Arriving(ticket, recording, recording.size());  // all at once: it starts
    ASSERT_TRUE(channel.Playing());
    channel.Stop();
    output.log.clear();
    channel.Arriving(ticket, recording, recording.size());
    channel.PlayAwaited(ticket, recording);
    EXPECT_EQ(output.log, Log{}) << "a stopped sound went on";
  }
  {
    FakeOutput output(Feed::Queue);
    vcl::SoundChannel channel(output.Output(), output.Loop());
    const std::uint64_t ticket = channel.Await();
    channel.Arriving(ticket, recording.first(1000), recording.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    channel.Arriving(ticket, recording.first(400000), recording.size());
    ASSERT_TRUE(channel.Playing());
    channel.PlayAwaited(ticket, {});  // the rest could not be had
    EXPECT_EQ(output.log.back(), "append 0");
  }
  {
    FakeOutput output(Feed::Pull);
    vcl::SoundChannel channel(output.Output(), output.Loop());
    const std::uint64_t ticket = channel.Await();
    channel.Arriving(ticket, recording, recording.size());
    EXPECT_EQ(output.log, Log{});
    channel.PlayAwaited(ticket, recording);
    EXPECT_EQ(output.log, (Log{"open 44100/1"}));
  }
}

INSTANTIATE_TEST_SUITE_P(, SoundChannelBothForms, ::testing::Values(Feed::Pull, Feed::Queue),
                         [](const auto& info) {
                           return std::string(info.param == Feed::Pull ? "Pulled" : "Queued");
                         });

// The reader.

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// The extensible form of the format chunk: the plain 16 bytes, 22 more, and the sub-format GUID
// whose first two bytes name the encoding.
std::vector<std::uint8_t> ExtensibleFormat(int channels, std::uint32_t rate, int bits,
                                           int encoding) {
  std::vector<std::uint8_t> body = PcmFormat(channels, rate, bits, 0xFFFE);
  PutLittleEndian(body, 22, 2);
  PutLittleEndian(body, bits, 2);
  PutLittleEndian(body, 3, 4);  // speaker positions
  PutLittleEndian(body, encoding, 2);
  const auto rest = Bytes({0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71});
  body.insert(body.end(), rest.begin(), rest.end());
  return body;
}

TEST(SoundWave, ReadsPcmInEveryFormItAccepts) {
  const Samples stereo = {100, -100, 200, -200, 32767, -32768};
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int rate;
    int channels;
    Samples samples;
  } cases[] = {
      {"mono, 16 bits", MakeWave({1, -1, 300}), 44100, 1, {1, -1, 300}},
      {"stereo, interleaved as stored", MakeWave(stereo, 48000, 2), 48000, 2, stereo},
      {"8 bits, unsigned around 128, widened",
       Riff({Chunk("fmt ", PcmFormat(1, 8000, 8)), Chunk("data", Bytes({0, 64, 128, 192, 255}))}),
       8000,
       1,
       {-32768, -16384, 0, 16384, 32512}},
      {"extensible header, after a chunk of odd size, with another data chunk after",
       Riff({Chunk("LIST", Bytes({'I', 'N', 'F', 'O', 'a'})),
             Chunk("fmt ", ExtensibleFormat(2, 22050, 16, 1)), Chunk("data", Samples16(stereo)),
             Chunk("data", Samples16({9, 9}))}),
       22050, 2, stereo},
      {"data before the format, and half a frame too many",
       Riff({Chunk("data", Samples16({5, 6, 7, 8, 9})), Chunk("fmt ", PcmFormat(2, 11025, 16))}),
       11025,
       2,
       {5, 6, 7, 8}},
      {"a last chunk of odd size without its pad byte",
       [] {
         auto bytes =
             Riff({Chunk("fmt ", PcmFormat(1, 44100, 8)), Chunk("data", Bytes({1, 2, 3}))});
         bytes.pop_back();
         return bytes;
       }(),
       44100,
       1,
       {(1 - 128) * 256, (2 - 128) * 256, (3 - 128) * 256}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<vcl::WaveSamples> wave = vcl::ReadWave(c.bytes);
    ASSERT_TRUE(wave.has_value());
    EXPECT_EQ(wave->rate, c.rate);
    EXPECT_EQ(wave->channels, c.channels);
    EXPECT_EQ(wave->samples, c.samples);
    EXPECT_TRUE(vcl::IsPlayableWave(c.bytes));
  }
}

TEST(SoundWave, RefusesWhatItCannotPlay) {
  const auto data = Chunk("data", Samples16(Ramp(6)));
  auto oddStereo = PcmFormat(2, 44100, 16);
  oddStereo[12] = 2;  // block alignment of one channel
  auto hugeRate = PcmFormat(1, 0x7FFFFFFF, 16);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"24 bits", Riff({Chunk("fmt ", PcmFormat(1, 44100, 24)), data})},
      {"three channels", Riff({Chunk("fmt ", PcmFormat(3, 44100, 16)), data})},
      {"IEEE float", Riff({Chunk("fmt ", PcmFormat(1, 44100, 32, 3)), data})},
      {"extensible float", Riff({Chunk("fmt ", ExtensibleFormat(1, 44100, 32, 3)), data})},
      {"extensible header cut to 16 bytes",
       Riff({Chunk("fmt ", PcmFormat(1, 44100, 16, 0xFFFE)), data})},
      {"block alignment that is not a frame", Riff({Chunk("fmt ", oddStereo), data})},
      {"a rate no device has", Riff({Chunk("fmt ", hugeRate), data})},
      {"format chunk too short", Riff({Chunk("fmt ", Bytes({1, 0, 1, 0})), data})},
      {"no sample", Riff({Chunk("fmt ", PcmFormat(1, 44100, 16)), Chunk("data", {})})},
      {"less than one frame",
       Riff({Chunk("fmt ", PcmFormat(2, 44100, 16)), Chunk("data", Bytes({1, 2}))})},
      {"RIFF but not WAVE", Edited(MakeWave(Ramp(6)), 8, {'A', 'V', 'I', ' '})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(vcl::ReadWave(c.bytes).has_value());
    EXPECT_FALSE(vcl::IsPlayableWave(c.bytes));
  }
}

// A damaged size field is refused before anything is allocated for it (found by fuzzing the
// reader this one replaces: a data chunk declaring 3.9 GB in a 60-byte file). The fuzz run's
// memory limit guards the allocation itself; this guards the refusal.
TEST(SoundWaveCheck, RefusesChunksLargerThanTheBytesPresent) {
  std::vector<std::uint8_t> wave = {'R', 'I', 'F',  'F',  52,  0,   0,    0,    'W', 'A', 'V',
                                    'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,   1,   0,
                                    1,   0,   0x44, 0xAC, 0,   0,   0x88, 0x58, 1,   0,   2,
                                    0,   16,  0,    'd',  'a', 't', 'a',  16,   0,   0,   0};
  wave.resize(wave.size() + 16, 0x11);
  EXPECT_TRUE(vcl::IsPlayableWave(wave));
  wave[43] = 0xE8;  // the data chunk now declares 0xE8000010 bytes
  EXPECT_FALSE(vcl::IsPlayableWave(wave));
  wave[43] = 0;
  wave[40] = 17;  // one byte more than there is
  EXPECT_FALSE(vcl::IsPlayableWave(wave));
  wave[40] = 16;
  wave[16] = 0xFF;  // the format chunk runs past the end
  EXPECT_FALSE(vcl::IsPlayableWave(wave));
  EXPECT_TRUE(vcl::IsPlayableWave(vcl::FindResource("AUDIO1")));
}

}  // namespace
