// Any bytes as a recording: the sound channel's WAVE reader must refuse or accept them without
// reading out of bounds, and what it accepts must be whole frames no larger than the bytes.
#include <cstdint>
#include <cstdlib>

#include "vcl/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<vcl::WaveSamples> wave = vcl::ReadWave({data, size});
  if (!wave) return 0;
  if (wave->samples.empty() || wave->channels < 1 || wave->channels > 2 || wave->rate <= 0 ||
      wave->samples.size() % static_cast<std::size_t>(wave->channels) != 0 ||
      wave->samples.size() > size) {
    std::abort();
  }
  return 0;
}
