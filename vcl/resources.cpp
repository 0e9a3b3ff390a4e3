/*
 * Searches the table built into the executable first and asks the platform only when no name
 * matches, so an embedded entry hides a delivered one of the same name.
 */
#include "vcl/resources.h"

namespace vcl {

std::span<const std::uint8_t> FindResource(std::string_view name) {
  for (std::size_t i = 0; i < detail::kEmbeddedResourceCount; ++i) {
    const detail::EmbeddedResource& resource = detail::kEmbeddedResources[i];
    if (name == resource.name) {
      return {resource.begin, static_cast<std::size_t>(resource.end - resource.begin)};
    }
  }
  return platform::ArrivedResource(name);
}

bool AwaitResource(std::string_view name, platform::LoopTask arrived, void* context) {
  return platform::AwaitResource(name, arrived, context);
}

}  // namespace vcl
