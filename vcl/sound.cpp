// The parts of the sound channel that need no audio device; the rest is the platform's.
#include "vcl/sound.h"

#include "vcl/resources.h"

namespace vcl {

void PlaySoundResource(std::string_view resourceName) noexcept {
  PlayWave(FindResource(resourceName));
}

}  // namespace vcl
