#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vcl {

// The program's one sound channel: at most one wave plays at a time, asynchronously, once.
// Starting a sound stops the one that plays and begins the new one from its first sample.
// Every failure (no audio device, bytes that are not a playable RIFF WAVE) is silent: the
// caller goes on as if the sound had played, and the next sound tries the device afresh.
// The audio device is open only while a sound plays: a stop closes it, and so does the event
// loop once the last sample has played. Call these from the user-interface thread.
//
// Decoding and playing belong to the platform (vcl/platform/sdl_sound.cpp), the one place that
// reaches the audio device; the layer adds only the lookup of embedded recordings.

// Plays a RIFF WAVE held in memory that outlives the process (an embedded resource): the
// decoded samples are kept per address, so the same bytes are decoded only once.
void PlayWave(std::span<const std::uint8_t> wave) noexcept;

// Plays the embedded resource of that name (vcl::FindResource); a missing one is silent.
void PlaySoundResource(std::string_view resourceName) noexcept;

// Whether the bytes are a RIFF WAVE this channel can play; decodes and forgets them. Needs no
// audio device.
bool IsPlayableWave(std::span<const std::uint8_t> wave) noexcept;

// Silences the channel and closes the audio device; does nothing when nothing plays.
void StopSound() noexcept;

// True while samples of the current sound wait to be played and the channel is not stopped.
// For tests and diagnostics; the program itself keeps no state about the sound.
bool SoundIsPlaying() noexcept;

// True while the audio device is open (and its thread runs). For tests and diagnostics.
bool SoundDeviceOpen() noexcept;

namespace detail {
// Test hook only: closes the audio device, forgets decoded waves and shuts the audio
// subsystem down, so the next call starts from scratch and reads the
// SDL_AUDIODRIVER / SDL_DISKAUDIOFILE environment again.
void ResetSoundForTests();
}  // namespace detail

}  // namespace vcl
