#include "vcl/sound_channel.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace vcl {

using platform::PulledAudioOutput;
using platform::QueuedAudioOutput;

namespace {

// A link's first bytes come in a burst (what its buffers held): a rate is only trusted after this.
constexpr double kLeastMeasureSeconds = 0.75;
// The rest may come this much slower than the bytes so far did, and this much later.
constexpr double kSlowerBy = 1.1;
constexpr double kSpareSeconds = 1.0;

}  // namespace

bool ArrivesInTime(const Arrival& arrival) {
  if (arrival.total != 0 && arrival.bytes >= arrival.total) return true;
  if (arrival.total == 0 || arrival.secondsMeasured < kLeastMeasureSeconds ||
      arrival.bytes <= arrival.measuredFrom) {
    return false;
  }
  const double rate =
      static_cast<double>(arrival.bytes - arrival.measuredFrom) / arrival.secondsMeasured;
  const double rest = static_cast<double>(arrival.total - arrival.bytes) / rate;
  return rest * kSlowerBy + kSpareSeconds <= arrival.soundSeconds;
}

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
  stream_.reset();
  Start(wave);
}

std::uint64_t SoundChannel::Await() noexcept {
  started_.reset();
  stream_.reset();
  CloseOutput();
  if (auto* const* queued = std::get_if<QueuedAudioOutput*>(&output_)) (*queued)->Prepare();
  return ++ticket_;
}

void SoundChannel::PlayAwaited(std::uint64_t ticket, std::span<const std::uint8_t> wave) noexcept {
  if (ticket != ticket_) return;
  if (stream_ && stream_->ticket == ticket) {
    FinishArriving(wave);
    return;
  }
  Play(wave);
}

void SoundChannel::Arriving(std::uint64_t ticket, std::span<const std::uint8_t> bytesSoFar,
                            std::size_t total) noexcept {
  auto* const* queued = std::get_if<QueuedAudioOutput*>(&output_);
  // A pulled device (the desktop's) has every sound whole.
  if (ticket != ticket_ || queued == nullptr) return;
  try {
    if (!stream_ || stream_->ticket != ticket) {
      stream_.emplace();
      stream_->ticket = ticket;
    }
    ArrivingSound& stream = *stream_;
    if (!stream.wave.Read(bytesSoFar)) {
      // No packed recording, or a damaged one: a sound that plays ends where its bytes broke;
      // one not yet started waits for the whole, which Play judges.
      if (stream.started && !stream.ended) (*queued)->Append({}, false);
      stream.ended = true;
      return;
    }
    if (!stream.started) {
      const Clock::time_point now = Clock::now();
      if (!stream.measureBegan) {
        stream.measureBegan = now;
        stream.measuredFrom = bytesSoFar.size();
      }
      Arrival arrival;
      arrival.bytes = bytesSoFar.size();
      arrival.total = total;
      arrival.measuredFrom = stream.measuredFrom;
      arrival.secondsMeasured = std::chrono::duration<double>(now - *stream.measureBegan).count();
      if (stream.wave.Started()) {
        arrival.soundSeconds = static_cast<double>(stream.wave.Frames()) / stream.wave.Rate();
      }
      if (!stream.wave.Started() || stream.wave.Samples().empty() || !ArrivesInTime(arrival)) {
        (*queued)->ShowComing(total == 0 ? 0.0 : static_cast<double>(arrival.bytes) / total);
        return;
      }
      StartArriving(**queued);
      return;
    }
    HandOver(**queued, stream);
  } catch (...) {
    // Only allocation can throw: the sound waits for its whole bytes, as where none come in parts.
    stream_.reset();
  }
}

void SoundChannel::StartArriving(QueuedAudioOutput& output) {
  ArrivingSound& stream = *stream_;
  const PackedWaveStream& wave = stream.wave;
  durationMs_ = static_cast<int>(std::int64_t{wave.Frames()} * 1000 / wave.Rate());
  started_ = Clock::now();
  stream.started = true;
  stream.handedOver = wave.Samples().size();
  stream.ended = wave.Complete();
  heard_ = output.Play({wave.Rate(), wave.Channels()}, wave.Samples(), !stream.ended);
}

// The samples unpacked since the last hand-over, and the end once every one of them has been.
void SoundChannel::HandOver(QueuedAudioOutput& output, ArrivingSound& stream) {
  const std::vector<std::int16_t>& samples = stream.wave.Samples();
  if (stream.ended || (samples.size() == stream.handedOver && !stream.wave.Complete())) return;
  stream.ended = stream.wave.Complete();
  output.Append(std::span(samples).subspan(stream.handedOver), !stream.ended);
  stream.handedOver = samples.size();
}

// All the bytes have come (or, empty, the rest could not be had): what plays gets its last
// samples, and the whole recording is kept for the next time, as a sound played whole is.
void SoundChannel::FinishArriving(std::span<const std::uint8_t> wave) {
  std::optional<ArrivingSound> stream = std::exchange(stream_, std::nullopt);
  auto* const* queued = std::get_if<QueuedAudioOutput*>(&output_);
  if (!stream->started || queued == nullptr) {
    Play(wave);
    return;
  }
  if (wave.empty() || !stream->wave.Read(wave) || !stream->wave.Finish()) {
    if (!stream->ended) (*queued)->Append({}, false);
    return;
  }
  HandOver(**queued, *stream);
  Decoded decoded;
  decoded.playable = true;
  decoded.format = {stream->wave.Rate(), stream->wave.Channels()};
  decoded.samples = stream->wave.TakeWave().samples;
  decoded_.insert_or_assign(std::make_pair(wave.data(), wave.size()), std::move(decoded));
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
    heard_ = false;
    if (auto* const* queued = std::get_if<QueuedAudioOutput*>(&output_)) {
      heard_ = (*queued)->Play(sound.format, sound.samples, false);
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
  stream_.reset();
  CloseOutput();
}

std::optional<int> SoundChannel::PositionMs(Clock::time_point now) const noexcept {
  if (!started_ || now < *started_) return std::nullopt;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - *started_).count();
  auto* const* queued = std::get_if<QueuedAudioOutput*>(&output_);
  if (heard_ && queued != nullptr) {
    if (!(*queued)->IsOpen()) return std::nullopt;
    if (const std::optional<int> played = (*queued)->PlayedMs()) ms = *played;
  }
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
