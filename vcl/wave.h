#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vcl {

// A recording as the sound channel plays it.
struct WaveSamples {
  int rate = 0;                       // frames a second
  int channels = 0;                   // 1 or 2
  std::vector<std::int16_t> samples;  // interleaved, frames × channels, never empty
};

// Reads a RIFF WAVE of integer PCM (8 or 16 bits, mono or stereo, also in the extensible
// header's form), or a recording packed without loss (packed_wave.h); 8-bit samples are widened to
// 16. Anything else is refused (nullopt): other encodings, a chunk that claims more bytes than
// there are, no sample at all. It never reads outside the bytes, and allocates at most a sample
// for each byte of a WAVE and eight for each byte of a packed recording.
std::optional<WaveSamples> ReadWave(std::span<const std::uint8_t> bytes);

}  // namespace vcl
