// Any bytes as a recording: the sound channel's reader (a WAVE or a packed recording) must refuse
// or accept them without reading out of bounds, and what it accepts must be whole frames, no more
// samples than the bytes can hold (one a byte of a WAVE, eight of a packed recording).
#include <cstdint>
#include <cstdlib>

#include "vcl/packed_wave.h"
#include "vcl/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<vcl::WaveSamples> wave = vcl::ReadWave({data, size});
  if (!wave) return 0;
  if (wave->samples.empty() || wave->channels < 1 || wave->channels > 2 || wave->rate <= 0 ||
      wave->samples.size() % static_cast<std::size_t>(wave->channels) != 0 ||
      wave->samples.size() > (vcl::IsPackedWave({data, size}) ? 8 * size : size)) {
    std::abort();
  }
  return 0;
}
