// Any bytes as a recording: the sound channel's reader (a WAVE or a packed recording) must refuse
// or accept them without reading out of bounds, and what it accepts must be whole frames, no more
// samples than the bytes can hold (one a byte of a WAVE, eight of a packed recording). A packed
// recording read as it comes, in parts of sizes the bytes themselves choose, must be judged as
// the whole is and unpack to the same samples.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "vcl/packed_wave.h"
#include "vcl/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes{data, size};
  const std::optional<vcl::WaveSamples> wave = vcl::ReadWave(bytes);
  if (vcl::IsPackedWave(bytes)) {
    vcl::PackedWaveStream stream;
    bool readable = true;
    for (std::size_t at = 0; at < size && readable;) {
      at = std::min(size, at + 1 + data[at] * 7U);
      readable = stream.Read(bytes.first(at));
    }
    const bool whole = readable && stream.Finish();
    if (whole != wave.has_value() || (whole && stream.Samples() != wave->samples)) std::abort();
  }
  if (!wave) return 0;
  if (wave->samples.empty() || wave->channels < 1 || wave->channels > 2 || wave->rate <= 0 ||
      wave->samples.size() % static_cast<std::size_t>(wave->channels) != 0 ||
      wave->samples.size() > (vcl::IsPackedWave({data, size}) ? 8 * size : size)) {
    std::abort();
  }
  return 0;
}
