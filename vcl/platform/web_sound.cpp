// The sound channel on Web Audio. The page's audio context starts on the user's click (the
// browser's autoplay rule), at 44 100 Hz so the recording plays sample for sample.
// Built only by emscripten (the desktop build takes sdl_sound.cpp instead).
#include <emscripten.h>

#include <cstring>

#include "vcl/sound.h"

namespace vcl {

namespace {

// clang-format off
// Decodes the RIFF WAVE (16-bit PCM, mono or stereo) in JavaScript and plays it from its first
// sample; a new sound replaces the one that plays.
EM_JS(int, StartWave, (const unsigned char* bytes, int length), {
  const view = new DataView(HEAPU8.buffer, bytes, length);
  const tag = (at) => String.fromCharCode(HEAPU8[bytes + at], HEAPU8[bytes + at + 1],
                                          HEAPU8[bytes + at + 2], HEAPU8[bytes + at + 3]);
  if (length < 12 || tag(0) !== 'RIFF' || tag(8) !== 'WAVE') return 0;
  let channels = 0, rate = 0, bits = 0, data = -1, dataLength = 0;
  for (let at = 12; at + 8 <= length;) {
    const size = view.getUint32(at + 4, true);
    if (tag(at) === 'fmt ' && size >= 16 && at + 24 <= length) {
      if (view.getUint16(at + 8, true) !== 1) return 0;
      channels = view.getUint16(at + 10, true);
      rate = view.getUint32(at + 12, true);
      bits = view.getUint16(at + 22, true);
    } else if (tag(at) === 'data') {
      data = at + 8;
      dataLength = Math.min(size, length - data);
    }
    at += 8 + size + (size & 1);
  }
  if (data < 0 || bits !== 16 || channels < 1 || channels > 2 || rate <= 0) return 0;
  const frames = Math.floor(dataLength / (2 * channels));
  if (!Module.tarvelioAudio) Module.tarvelioAudio = new AudioContext({sampleRate: 44100});
  const context = Module.tarvelioAudio;
  if (Module.tarvelioSource) { Module.tarvelioSource.stop(); Module.tarvelioSource = null; }
  if (frames === 0) return 1;
  const buffer = context.createBuffer(channels, frames, rate);
  for (let c = 0; c < channels; ++c) {
    const out = buffer.getChannelData(c);
    for (let i = 0; i < frames; ++i) out[i] = view.getInt16(data + (i * channels + c) * 2, true) / 32768;
  }
  const source = context.createBufferSource();
  source.buffer = buffer;
  source.connect(Module.tarvelioOutput || context.destination);
  source.onended = () => { if (Module.tarvelioSource === source) Module.tarvelioSource = null; };
  context.resume();
  source.start();
  Module.tarvelioSource = source;
  return 1;
});

EM_JS(void, StopWave, (), {
  if (Module.tarvelioSource) { Module.tarvelioSource.stop(); Module.tarvelioSource = null; }
});

EM_JS(int, WavePlaying, (), { return Module.tarvelioSource ? 1 : 0; });
// clang-format on

bool LooksLikeWave(std::span<const std::uint8_t> wave) {
  return wave.size() >= 44 && std::memcmp(wave.data(), "RIFF", 4) == 0 &&
         std::memcmp(wave.data() + 8, "WAVE", 4) == 0;
}

}  // namespace

void PlayWave(std::span<const std::uint8_t> wave) noexcept {
  if (!LooksLikeWave(wave)) {
    StopWave();
    return;
  }
  StartWave(wave.data(), static_cast<int>(wave.size()));
}

bool IsPlayableWave(std::span<const std::uint8_t> wave) noexcept {
  return LooksLikeWave(wave);
}

void StopSound() noexcept {
  StopWave();
}

bool SoundIsPlaying() noexcept {
  return WavePlaying() != 0;
}

bool SoundDeviceOpen() noexcept {
  return WavePlaying() != 0;
}

namespace detail {
void ResetSoundForTests() {
  StopWave();
}
}  // namespace detail

}  // namespace vcl
