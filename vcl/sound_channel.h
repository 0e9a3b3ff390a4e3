#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "vcl/packed_wave.h"
#include "vcl/platform/platform.h"
#include "vcl/wave.h"

namespace vcl {

// One sound channel over an audio output: at most one wave plays at a time, asynchronously,
// once. Starting a sound stops the one that plays and begins the new one from its first sample.
// Every failure (no audio device, bytes that are not a playable RIFF WAVE) is silent: the caller
// goes on as if the sound had played, and the next sound tries the device afresh. The device is
// open only while a sound plays: a stop closes it, and so does the event loop one device buffer
// after the last sample has gone out (an open device keeps a thread running, and the processor
// awake, even when it only plays silence). Call it from the event loop's thread.
// How a device's thread reaches the event loop's: the platform's loop, unless a test has one of
// its own.
struct LoopPost {
  bool (*post)(platform::LoopTask task, void* context) = platform::PostToLoop;
  void (*drop)(void* context) = platform::DropLoopTasks;
};

// What a sound whose bytes are still coming needs to play to its end without running out, at the
// rate they have come at so far: the bytes so far, their whole size, the bytes there were when
// the rate's measure began and how long ago that was, and the sound's length.
struct Arrival {
  std::size_t bytes = 0;
  std::size_t total = 0;
  std::size_t measuredFrom = 0;
  double secondsMeasured = 0;
  double soundSeconds = 0;
};

// Whether it can start now: once the rate has been measured for a while (a link's first bytes
// come in a burst), the rest must come at that rate in well under the time the sound takes to
// play. Speech is packed into bytes unevenly, so the margin is generous; a sound that has all
// come starts at once.
bool ArrivesInTime(const Arrival& arrival);

// An awaited sound whose bytes come in parts, under its ticket (SoundChannel::Arriving).
struct ArrivingSound {
  std::uint64_t ticket = 0;
  PackedWaveStream wave;
  bool started = false;
  std::size_t handedOver = 0;  // samples given to the output
  bool ended = false;          // the output was told no more come
  std::optional<std::chrono::steady_clock::time_point> measureBegan;
  std::size_t measuredFrom = 0;
};

class SoundChannel {
 public:
  explicit SoundChannel(platform::AudioOutput output, LoopPost loop = {});
  // Closes the output if it plays.
  ~SoundChannel();
  SoundChannel(const SoundChannel&) = delete;
  SoundChannel& operator=(const SoundChannel&) = delete;

  // Plays a RIFF WAVE held in memory that outlives the channel: the samples are decoded once
  // per address and kept. Bytes it cannot play stop the sound.
  void Play(std::span<const std::uint8_t> wave) noexcept;
  // Silences the channel and closes the output; does nothing when nothing plays.
  void Stop() noexcept;

  // For a sound whose bytes are still on their way: stops what plays and readies the output
  // within the user's action that asked for the sound (a browser makes its audio context only
  // within one; the bytes arrive outside it). Returns the ticket for PlayAwaited.
  std::uint64_t Await() noexcept;
  // Plays the wave as Play does, unless the channel was started, stopped or awaited again since
  // Await gave this ticket: the user's later choice stands.
  void PlayAwaited(std::uint64_t ticket, std::span<const std::uint8_t> wave) noexcept;
  // For an awaited sound whose bytes come in parts: every byte so far, from the first, and how
  // many there will be. A packed recording starts on a queued output (the page's) as soon as the
  // rest will come in time (ArrivesInTime), and plays on as its blocks are unpacked; until then
  // the output shows how much has come. PlayAwaited, with all the bytes, then plays only what
  // is still missing, or with none (the rest could not be had) ends the sound where its bytes
  // ended. Ignored unless the ticket is the current one.
  void Arriving(std::uint64_t ticket, std::span<const std::uint8_t> bytesSoFar,
                std::size_t total) noexcept;

  // True while samples of the current sound wait to be played and the channel is not stopped.
  bool Playing() const noexcept;
  // True while the output is open (on the desktop: while the device's thread runs).
  bool OutputOpen() const noexcept;

  // How far the current sound is at `now`, in milliseconds from its start: as far as the output
  // has played it, where the output can tell (a sound server that suspends it stops the count, a
  // page's sound that waits for its next samples stands still), and on the desktop never beyond
  // the time since it started. Where it cannot, or no device could be opened, as if it played
  // through, as the caller goes on as if the sound had played (its captions follow it all the
  // same). Nothing before a sound, after its end, after a stop, and while a sound awaits its bytes.
  using Clock = std::chrono::steady_clock;
  std::optional<int> PositionMs(Clock::time_point now) const noexcept;

 private:
  struct Decoded {
    bool playable = false;
    platform::AudioFormat format;
    std::vector<std::int16_t> samples;
  };

  const Decoded& Decode(std::span<const std::uint8_t> wave);
  void Start(std::span<const std::uint8_t> wave) noexcept;
  void CloseOutput() noexcept;
  void StartArriving(platform::QueuedAudioOutput& output);
  static void HandOver(platform::QueuedAudioOutput& output, ArrivingSound& stream);
  void FinishArriving(std::span<const std::uint8_t> wave);
  void StartPulled(platform::PulledAudioOutput& output, const Decoded& sound);
  bool IsOpen() const noexcept;
  std::optional<std::int64_t> HeardFrames() const noexcept;
  static void Fill(void* channel, std::span<std::int16_t> samples);
  static void CloseIfFinished(void* channel);

  platform::AudioOutput output_;
  LoopPost loop_;
  std::map<std::pair<const std::uint8_t*, std::size_t>, Decoded> decoded_;
  platform::AudioFormat openFormat_;  // of the pulled output, while it is open
  std::uint64_t ticket_ = 0;          // counts the user's choices: every play, stop and await
  std::optional<Clock::time_point> started_;  // of the current sound, while it plays
  int durationMs_ = 0;
  platform::AudioFormat soundFormat_;  // of the current sound
  bool heard_ = false;                 // the output took the current sound

  std::optional<ArrivingSound> stream_;  // the awaited sound, while its bytes come in parts

  // What the pulling thread reads, under the lock.
  mutable std::mutex lock_;
  std::span<const std::int16_t> playing_;
  std::size_t position_ = 0;
  std::int64_t given_ = 0;  // samples handed to the device since the sound started, silence too
  bool endPosted_ = false;  // the event loop was asked to close the output
};

}  // namespace vcl
