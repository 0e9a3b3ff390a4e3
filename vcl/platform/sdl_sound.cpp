// The layer's sound channel (vcl/sound.h) on SDL2 audio: decoding, the device, the queue.
#include <SDL.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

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

// Trivially destructible on purpose: the exit handler reads it after static destructors may
// have started, and nothing here may be torn down under SDL's audio thread.
struct AudioState {
  bool initialised = false;
  bool unavailable = false;  // once init or open failed, stay silent instead of retrying
  bool exitHandlerRegistered = false;
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec deviceSpec{};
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

void Silence() {
  if (state.device == 0) return;
  SDL_PauseAudioDevice(state.device, 1);
  SDL_ClearQueuedAudio(state.device);
}

void CloseDevice() {
  if (state.device == 0) return;
  Silence();
  SDL_CloseAudioDevice(state.device);  // joins the audio thread
  state.device = 0;
}

// Stops the audio thread before the process tears down, so it never reads freed memory.
void CloseDeviceAtExit() {
  ForgetDeviceIfSdlQuit();
  CloseDevice();
}

bool EnsureAudio() {
  ForgetDeviceIfSdlQuit();
  if (state.unavailable) return false;
  if (state.initialised) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    state.unavailable = true;
    return false;
  }
  state.initialised = true;
  if (!state.exitHandlerRegistered) {
    state.exitHandlerRegistered = std::atexit(CloseDeviceAtExit) == 0;
  }
  return true;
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
  wanted.callback = nullptr;  // we queue instead
  wanted.userdata = nullptr;
  // No allowed changes: SDL converts to whatever the hardware wants, so queued bytes keep
  // the wave's own format.
  state.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (state.device == 0) {
    state.unavailable = true;
    return false;
  }
  state.deviceSpec = wanted;
  return true;
}

}  // namespace

void PlayWave(std::span<const std::uint8_t> wave) noexcept {
  try {
    StopSound();
    if (wave.empty() || !EnsureAudio()) return;
    const DecodedWave& decoded = Decode(wave);
    if (!decoded.playable || !OpenDeviceFor(decoded.format)) return;
    Silence();
    if (SDL_QueueAudio(state.device, decoded.samples, decoded.length) == 0) {
      SDL_PauseAudioDevice(state.device, 0);
    }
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
  Silence();
}

bool SoundIsPlaying() noexcept {
  ForgetDeviceIfSdlQuit();
  return state.device != 0 && SDL_GetAudioDeviceStatus(state.device) == SDL_AUDIO_PLAYING &&
         SDL_GetQueuedAudioSize(state.device) > 0;
}

namespace detail {

void ResetSoundForTests() {
  ForgetDeviceIfSdlQuit();
  CloseDevice();
  for (auto& [key, wave] : DecodedWaves()) SDL_FreeWAV(wave.samples);
  DecodedWaves().clear();
  if (state.initialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  state.initialised = false;
  state.unavailable = false;
}

}  // namespace detail
}  // namespace vcl
