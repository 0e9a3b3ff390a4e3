// The layer's sound channel (vcl/sound.h) on SDL2 audio: decoding, the device, the queue.
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "vcl/platform/platform.h"
#include "vcl/platform/sdl_loop_tasks.h"
#include "vcl/sound.h"

namespace vcl {
namespace {

struct DecodedWave {
  bool playable = false;
  SDL_AudioSpec format{};
  Uint8* samples = nullptr;  // owned by SDL_LoadWAV_RW's allocator, kept until the process ends
  Uint32 length = 0;
};

// SDL's default of 4096 frames is ~93 ms at 44.1 kHz, a noticeable lag after a click.
constexpr Uint16 kBufferFrames = 1024;

// What the audio thread reads from: touched only under the device's lock (SDL holds it around
// the callback).
struct Playback {
  const Uint8* samples = nullptr;
  Uint32 length = 0;
  Uint32 position = 0;
  bool endPosted = false;  // the event loop was asked to close the device
};

// Trivially destructible on purpose: the exit handler reads it after static destructors may
// have started, and nothing here may be torn down under SDL's audio thread.
struct AudioState {
  bool initialised = false;
  bool exitHandlerRegistered = false;
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec deviceSpec{};
  Playback playback;
};
AudioState state;

using WaveKey = std::pair<const std::uint8_t*, std::size_t>;

std::map<WaveKey, DecodedWave>& DecodedWaves() {
  static auto* waves = new std::map<WaveKey, DecodedWave>();  // leaked, see AudioState
  return *waves;
}

// Someone may have shut all of SDL down (SDL_Quit), which closes our device behind our back.
void ForgetDeviceIfSdlQuit() {
  if (state.initialised && SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    state.initialised = false;
    state.device = 0;
  }
}

void CloseDevice() {
  if (state.device == 0) return;
  SDL_CloseAudioDevice(state.device);  // joins the audio thread
  state.device = 0;
}

// Stops the audio thread before the process tears down, so it never reads freed memory.
void CloseDeviceAtExit() {
  ForgetDeviceIfSdlQuit();
  CloseDevice();
}

// The sound driver is chosen when the subsystem starts: a failure shuts it down again, so the
// next sound starts it afresh and finds a card plugged in or a sound server started meanwhile.
void QuitAudio() {
  CloseDevice();
  if (state.initialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  state.initialised = false;
}

bool EnsureAudio() {
  ForgetDeviceIfSdlQuit();
  if (state.initialised) return true;
  platform::PrepareProcess();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  state.initialised = true;
  if (!state.exitHandlerRegistered) {
    state.exitHandlerRegistered = std::atexit(CloseDeviceAtExit) == 0;
  }
  return true;
}

// An open device runs its thread and keeps the processor (and the disk driver's file) busy
// even when paused: once the sound is over, the device is closed.
void CloseIfFinished() {
  ForgetDeviceIfSdlQuit();
  if (state.device == 0) return;
  SDL_LockAudioDevice(state.device);
  // False when the sound was started again after the end was posted.
  const bool finished = state.playback.endPosted;
  SDL_UnlockAudioDevice(state.device);
  if (finished) CloseDevice();
}

constexpr platform::detail::LoopTask kCloseIfFinished{CloseIfFinished};

// The audio thread. The end is posted only after a whole buffer of silence, when the last
// samples have already gone to the driver.
void FeedDevice(void* /*userdata*/, Uint8* stream, int size) {
  Playback& playback = state.playback;
  const Uint32 wanted = static_cast<Uint32>(size);
  const Uint32 given = std::min(wanted, playback.length - playback.position);
  if (given > 0) std::memcpy(stream, playback.samples + playback.position, given);
  playback.position += given;
  std::memset(stream + given, state.deviceSpec.silence, wanted - given);
  if (given == 0 && !playback.endPosted) {
    playback.endPosted = platform::detail::PostLoopTask(kCloseIfFinished);
  }
}

std::uint32_t ReadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// SDL's reader allocates what a chunk declares before it reads it, so a damaged size of a few
// gigabytes would be allocated. Every chunk must fit in the bytes we actually have.
bool ChunksFitInBytes(std::span<const std::uint8_t> wave) {
  if (wave.size() < 12 || std::memcmp(wave.data(), "RIFF", 4) != 0 ||
      std::memcmp(wave.data() + 8, "WAVE", 4) != 0) {
    return false;
  }
  std::size_t at = 12;
  while (at + 8 <= wave.size()) {
    const std::size_t size = ReadLe32(wave.data() + at + 4);
    if (size > wave.size() - at - 8) return false;
    at += 8 + size + (size & 1);
  }
  return true;
}

const DecodedWave& Decode(std::span<const std::uint8_t> wave) {
  auto [it, inserted] = DecodedWaves().try_emplace(WaveKey{wave.data(), wave.size()});
  DecodedWave& decoded = it->second;
  if (!inserted || wave.size() > INT_MAX || !ChunksFitInBytes(wave)) return decoded;
  SDL_RWops* source = SDL_RWFromConstMem(wave.data(), static_cast<int>(wave.size()));
  if (source == nullptr) return decoded;
  if (SDL_LoadWAV_RW(source, 1, &decoded.format, &decoded.samples, &decoded.length) == nullptr) {
    decoded.samples = nullptr;
    return decoded;
  }
  decoded.playable = decoded.length > 0;
  return decoded;
}

bool SameFormat(const SDL_AudioSpec& a, const SDL_AudioSpec& b) {
  return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

bool OpenDeviceFor(const SDL_AudioSpec& waveSpec) {
  if (state.device != 0 && SameFormat(state.deviceSpec, waveSpec)) return true;
  CloseDevice();
  SDL_AudioSpec wanted = waveSpec;
  wanted.samples = kBufferFrames;
  wanted.callback = FeedDevice;
  wanted.userdata = nullptr;
  // No allowed changes: SDL converts to whatever the hardware wants, so the callback hands out
  // the wave's own bytes.
  SDL_AudioSpec obtained{};
  state.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (state.device == 0) {
    QuitAudio();
    return false;
  }
  state.deviceSpec = obtained;
  return true;
}

void Start(const DecodedWave& wave) {
  SDL_LockAudioDevice(state.device);
  state.playback = Playback{wave.samples, wave.length, 0, false};
  SDL_UnlockAudioDevice(state.device);
  SDL_PauseAudioDevice(state.device, 0);
}

}  // namespace

void PlayWave(std::span<const std::uint8_t> wave) noexcept {
  try {
    platform::PrepareProcess();
    ForgetDeviceIfSdlQuit();
    const DecodedWave* decoded = wave.empty() ? nullptr : &Decode(wave);
    if (decoded == nullptr || !decoded->playable) {
      CloseDevice();
      return;
    }
    // A device open for this format starts the new sound in place; any other closes first.
    if (!EnsureAudio() || !OpenDeviceFor(decoded->format)) return;
    Start(*decoded);
  } catch (...) {
    // Only allocation can throw here; a sound that cannot start stays silent.
  }
}

bool IsPlayableWave(std::span<const std::uint8_t> wave) noexcept {
  if (wave.size() > INT_MAX || !ChunksFitInBytes(wave)) return false;
  SDL_RWops* source = SDL_RWFromConstMem(wave.data(), static_cast<int>(wave.size()));
  if (source == nullptr) return false;
  SDL_AudioSpec format{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(source, 1, &format, &samples, &length) == nullptr) return false;
  SDL_FreeWAV(samples);
  return length > 0;
}

void StopSound() noexcept {
  ForgetDeviceIfSdlQuit();
  CloseDevice();
}

bool SoundIsPlaying() noexcept {
  ForgetDeviceIfSdlQuit();
  if (state.device == 0 || SDL_GetAudioDeviceStatus(state.device) != SDL_AUDIO_PLAYING) {
    return false;
  }
  SDL_LockAudioDevice(state.device);
  const bool samplesLeft = state.playback.position < state.playback.length;
  SDL_UnlockAudioDevice(state.device);
  return samplesLeft;
}

bool SoundDeviceOpen() noexcept {
  ForgetDeviceIfSdlQuit();
  return state.device != 0;
}

namespace detail {

void ResetSoundForTests() {
  ForgetDeviceIfSdlQuit();
  QuitAudio();
  for (auto& [key, wave] : DecodedWaves()) SDL_FreeWAV(wave.samples);
  DecodedWaves().clear();
}

}  // namespace detail
}  // namespace vcl
