#include "vcl/sound_channel.h"

#include <algorithm>
#include <variant>

namespace vcl {

using platform::PulledAudioOutput;
using platform::QueuedAudioOutput;

SoundChannel::SoundChannel(platform::AudioOutput output, LoopPost loop)
    : output_(output), loop_(loop) {}

SoundChannel::~SoundChannel() {
  Stop();  // after this the device's thread no longer reads our samples
  loop_.drop(this);
}

const SoundChannel::Decoded& SoundChannel::Decode(std::span<const std::uint8_t> wave) {
  const auto key = std::make_pair(wave.data(), wave.size());
  if (auto found = decoded_.find(key); found != decoded_.end()) return found->second;
  Decoded decoded;
  if (std::optional<WaveSamples> read = ReadWave(wave)) {
    decoded.playable = true;
    decoded.format = {read->rate, read->channels};
    decoded.samples = std::move(read->samples);
  }
  return decoded_.emplace(key, std::move(decoded)).first->second;
}

void SoundChannel::Play(std::span<const std::uint8_t> wave) noexcept {
  ++ticket_;
  Start(wave);
}

std::uint64_t SoundChannel::Await() noexcept {
  started_.reset();
  CloseOutput();
  if (auto* const* queued = std::get_if<QueuedAudioOutput*>(&output_)) (*queued)->Prepare();
  return ++ticket_;
}

void SoundChannel::PlayAwaited(std::uint64_t ticket, std::span<const std::uint8_t> wave) noexcept {
  if (ticket == ticket_) Play(wave);
}

void SoundChannel::Start(std::span<const std::uint8_t> wave) noexcept {
  try {
    started_.reset();
    const Decoded& sound = Decode(wave);
    if (!sound.playable) {
      CloseOutput();
      return;
    }
    const auto frames = static_cast<std::int64_t>(sound.samples.size()) / sound.format.channels;
    durationMs_ = static_cast<int>(frames * 1000 / sound.format.rate);
    soundFormat_ = sound.format;
    started_ = Clock::now();
    if (auto* const* queued = std::get_if<QueuedAudioOutput*>(&output_)) {
      (*queued)->Play(sound.format, sound.samples);
    } else if (auto* const* pulled = std::get_if<PulledAudioOutput*>(&output_)) {
      StartPulled(**pulled, sound);
    }
  } catch (...) {
    // Only allocation can throw here; a sound that cannot start stays silent.
  }
}

void SoundChannel::StartPulled(PulledAudioOutput& output, const Decoded& sound) {
  // A device open for this format starts the new sound in place; any other is closed first, so
  // that it never plays these samples at the old rate.
  const bool inPlace = output.IsOpen() && openFormat_ == sound.format;
  if (!inPlace) output.Close();
  {
    const std::lock_guard<std::mutex> hold(lock_);
    playing_ = sound.samples;
    position_ = 0;
    given_ = 0;
    endPosted_ = false;  // an end already on its way to the event loop is stale now
  }
  if (!inPlace && output.Open(sound.format, Fill, this)) openFormat_ = sound.format;
}

void SoundChannel::Stop() noexcept {
  ++ticket_;
  started_.reset();
  CloseOutput();
}

std::optional<int> SoundChannel::PositionMs(Clock::time_point now) const noexcept {
  if (!started_ || now < *started_) return std::nullopt;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - *started_).count();
  // The clock bounds it too: a device that pulls a burst at the start has not played it yet.
  if (const std::optional<std::int64_t> heard = HeardFrames()) {
    ms = std::min<std::int64_t>(ms, *heard * 1000 / soundFormat_.rate);
  }
  if (ms >= durationMs_) return std::nullopt;
  return static_cast<int>(ms);
}

// The samples handed over less those the device still holds; the device's thread hands them
// one buffer at a time, so this moves in steps of a buffer. A device that closed on its own
// (the sound's end, or the system's audio shut down) says nothing any more: the clock then.
std::optional<std::int64_t> SoundChannel::HeardFrames() const noexcept {
  auto* const* pulled = std::get_if<PulledAudioOutput*>(&output_);
  if (pulled == nullptr || !(*pulled)->IsOpen()) return std::nullopt;
  const std::optional<int> held = (*pulled)->HeldFrames();
  if (!held) return std::nullopt;
  std::int64_t given = 0;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    given = given_;
  }
  return std::max<std::int64_t>(0, given / soundFormat_.channels - *held);
}

// Also the device's own end of a sound, which is no choice of the user's: an awaited sound still
// starts after it. Not std::visit: it may throw (for a variant without a value, which this never
// is), and these must not.
void SoundChannel::CloseOutput() noexcept {
  if (auto* const* pulled = std::get_if<PulledAudioOutput*>(&output_)) (*pulled)->Close();
  if (auto* const* queued = std::get_if<QueuedAudioOutput*>(&output_)) (*queued)->Close();
}

bool SoundChannel::IsOpen() const noexcept {
  if (auto* const* pulled = std::get_if<PulledAudioOutput*>(&output_)) return (*pulled)->IsOpen();
  if (auto* const* queued = std::get_if<QueuedAudioOutput*>(&output_)) return (*queued)->IsOpen();
  return false;
}

bool SoundChannel::Playing() const noexcept {
  if (!IsOpen()) return false;
  // A queued output is open exactly while its sound plays.
  if (std::holds_alternative<QueuedAudioOutput*>(output_)) return true;
  const std::lock_guard<std::mutex> hold(lock_);
  return position_ < playing_.size();
}

bool SoundChannel::OutputOpen() const noexcept {
  return IsOpen();
}

// The device's thread. The end is posted only with a whole buffer of silence, when the last
// samples have already gone to the device.
void SoundChannel::Fill(void* channel, std::span<std::int16_t> samples) {
  auto& self = *static_cast<SoundChannel*>(channel);
  const std::lock_guard<std::mutex> hold(self.lock_);
  const std::size_t given = std::min(samples.size(), self.playing_.size() - self.position_);
  std::copy_n(self.playing_.begin() + static_cast<std::ptrdiff_t>(self.position_), given,
              samples.begin());
  std::fill(samples.begin() + static_cast<std::ptrdiff_t>(given), samples.end(), 0);
  self.position_ += given;
  self.given_ += static_cast<std::int64_t>(samples.size());
  if (given == 0 && !self.endPosted_) {
    self.endPosted_ = self.loop_.post(CloseIfFinished, channel);
  }
}

void SoundChannel::CloseIfFinished(void* channel) {
  auto& self = *static_cast<SoundChannel*>(channel);
  bool finished = false;
  {
    const std::lock_guard<std::mutex> hold(self.lock_);
    // False when the sound was started again after the end was posted.
    finished = self.endPosted_;
  }
  if (finished) self.CloseOutput();
}

}  // namespace vcl
