// Any bytes as a recording: SDL's WAVE reader behind our sound channel must refuse or accept
// them without reading out of bounds.
#include <cstdint>

#include "vcl/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vcl::IsPlayableWave({data, size});
  return 0;
}
