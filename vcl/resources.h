#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "vcl/platform/platform.h"

namespace vcl {

// Bytes stored inside the executable (window descriptions, pictures, fonts, the recording), or
// delivered by the platform after the start (the page's module leaves its recording out, for a
// shorter download before the first frame). They live as long as the process, so anything may
// keep pointers into them. Empty when absent, and while on its way.
std::span<const std::uint8_t> FindResource(std::string_view name);

// For a resource FindResource does not have yet: calls arrived(context) once it does, on the
// loop's thread between turns, never within this call. False when none of that name is on its way.
bool AwaitResource(std::string_view name, platform::LoopTask arrived, void* context);

namespace detail {
struct EmbeddedResource {
  const char* name;
  const unsigned char* begin;
  const unsigned char* end;
};
// Defined by the table that the build generates for each executable.
extern const EmbeddedResource kEmbeddedResources[];
extern const std::size_t kEmbeddedResourceCount;
}  // namespace detail

}  // namespace vcl
