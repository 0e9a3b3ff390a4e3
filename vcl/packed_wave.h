#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "vcl/wave.h"

namespace vcl {

// Whether the bytes begin as a packed recording (the program's own lossless format, written by
// assets/pack_wave.py, which describes it).
bool IsPackedWave(std::span<const std::uint8_t> bytes);

// Unpacks a recording, sample for sample as it was packed; anything damaged is refused (nullopt):
// a part that runs past the end, a predictor or parameter out of range, a sample beyond 16 bits,
// no sample at all. It never reads outside the bytes, and allocates only for as many samples as
// the bytes could hold.
std::optional<WaveSamples> ReadPackedWave(std::span<const std::uint8_t> bytes);

}  // namespace vcl
