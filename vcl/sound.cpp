#include "vcl/sound.h"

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

}  // namespace

void PlayWave(std::span<const std::uint8_t> wave) noexcept {
  if (SoundChannel* channel = ProgramChannel()) channel->Play(wave);
}

void PlaySoundResource(std::string_view resourceName) noexcept {
  PlayWave(FindResource(resourceName));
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

}  // namespace vcl
