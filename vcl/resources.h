#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vcl {

// Bytes stored inside the executable (window descriptions, pictures, fonts, the recording).
// They live as long as the process, so anything may keep pointers into them.
std::span<const std::uint8_t> FindResource(std::string_view name);  // empty when absent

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
