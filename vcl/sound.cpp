#include "vcl/sound.h"

#include <cstdint>
#include <string>

#include "vcl/resources.h"
#include "vcl/sound_channel.h"
#include "vcl/wave.h"

namespace vcl {
namespace {

// Never destroyed: under std::exit the static destructors run while the device's thread may
// still read the samples; the output closes its device in an exit handler of its own.
SoundChannel* ProgramChannel() noexcept {
  try {
    static auto* channel = new SoundChannel(platform::SystemAudioOutput());
    return channel;
  } catch (...) {
    return nullptr;  // no memory for the channel: silence
  }
}

// The sound asked for before its bytes had arrived, under the channel's ticket for it.
struct Awaited {
  std::string name;
  std::uint64_t ticket = 0;
};

Awaited& AwaitedSound() {
  static Awaited awaited;
  return awaited;
}

// More of the awaited sound's bytes have come: it may start before the rest.
void PlayArriving(void* /*context*/) {
  if (SoundChannel* channel = ProgramChannel()) {
    const Awaited& awaited = AwaitedSound();
    const platform::ComingBytes coming = platform::ComingResource(awaited.name);
    channel->Arriving(awaited.ticket, coming.bytes, coming.total);
  }
}

void StartAwaited(void* /*context*/) {
  if (SoundChannel* channel = ProgramChannel()) {
    const Awaited& awaited = AwaitedSound();
    channel->PlayAwaited(awaited.ticket, FindResource(awaited.name));
  }
}

}  // namespace

void PlayWave(std::span<const std::uint8_t> wave) noexcept {
  if (SoundChannel* channel = ProgramChannel()) channel->Play(wave);
}

// A sound whose bytes are on their way starts when they come, unless the user has stopped it or
// asked for another meanwhile; each earlier ask that is answered finds its ticket stale.
void PlaySoundResource(std::string_view resourceName) noexcept {
  SoundChannel* channel = ProgramChannel();
  if (channel == nullptr) return;
  const std::span<const std::uint8_t> wave = FindResource(resourceName);
  try {
    if (wave.empty() && AwaitResource(resourceName, StartAwaited, nullptr)) {
      Awaited& awaited = AwaitedSound();
      awaited.name = resourceName;
      awaited.ticket = channel->Await();
      platform::FollowResource(resourceName, PlayArriving, nullptr);
      return;
    }
  } catch (...) {
    // No memory for the name: as for a missing sound, silence.
  }
  channel->Play(wave);
}

bool IsPlayableWave(std::span<const std::uint8_t> wave) noexcept {
  try {
    return ReadWave(wave).has_value();
  } catch (...) {
    return false;
  }
}

void StopSound() noexcept {
  if (SoundChannel* channel = ProgramChannel()) channel->Stop();
}

std::optional<int> SoundPositionMs() noexcept {
  SoundChannel* channel = ProgramChannel();
  if (channel == nullptr) return std::nullopt;
  return channel->PositionMs(SoundChannel::Clock::now());
}

}  // namespace vcl
