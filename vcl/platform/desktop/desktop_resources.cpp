// The desktop's executable carries every resource it reads: nothing comes later.
#include "vcl/platform/platform.h"

namespace vcl::platform {

std::span<const std::uint8_t> ArrivedResource(std::string_view /*name*/) {
  return {};
}

bool AwaitResource(std::string_view /*name*/, LoopTask /*arrived*/, void* /*context*/) {
  return false;
}

ComingBytes ComingResource(std::string_view /*name*/) {
  return {};
}

void FollowResource(std::string_view /*name*/, LoopTask /*came*/, void* /*context*/) {}

}  // namespace vcl::platform
