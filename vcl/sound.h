#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vcl {

// The program's one sound channel (a vcl::SoundChannel over the system's audio output, see
// vcl/sound_channel.h for what it promises). Reading the wave and deciding when the device opens
// and closes are the layer's; the platform only plays the samples it is handed (the audio
// output in vcl/platform/platform.h). Call these from the user-interface thread.

// Plays a RIFF WAVE held in memory that outlives the process (an embedded resource): the
// decoded samples are kept per address, so the same bytes are decoded only once.
void PlayWave(std::span<const std::uint8_t> wave) noexcept;

// Plays the resource of that name (vcl::FindResource); a missing one is silent. One still on its
// way (the page's recording) starts when it arrives, unless the user stopped the sound or asked
// for another meanwhile; the output is readied now, within the user's action.
void PlaySoundResource(std::string_view resourceName) noexcept;

// Whether the bytes are a RIFF WAVE the channel can play; decodes and forgets them. Needs no
// audio device.
bool IsPlayableWave(std::span<const std::uint8_t> wave) noexcept;

// Silences the channel and closes the audio device; does nothing when nothing plays.
void StopSound() noexcept;

// How far the sound that plays is, in milliseconds from its start (SoundChannel::PositionMs):
// nothing while none plays.
std::optional<int> SoundPositionMs() noexcept;

}  // namespace vcl
