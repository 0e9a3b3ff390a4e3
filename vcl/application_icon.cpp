/*
 * Unpacks the icon resource on first use and hands out the same list from then on. The parser
 * walks the bytes with one offset and checks each header and pixel run against what remains before
 * reading it.
 */
#include "vcl/application_icon.h"

#include <cstddef>
#include <utility>

#include "vcl/resources.h"

namespace vcl {

namespace {

// The caller makes sure that four bytes remain from `at` on.
std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

std::vector<IconImage> ParseIconSet(std::span<const std::uint8_t> bytes) {
  std::vector<IconImage> icons;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) return {};
    const std::uint32_t width = ReadLe32(bytes, at);
    const std::uint32_t height = ReadLe32(bytes, at + 4);
    at += 8;
    if (width == 0 || height == 0 || width > kMaxIconSide || height > kMaxIconSide) return {};
    const std::size_t count = static_cast<std::size_t>(width) * height;
    // Dividing what remains, instead of multiplying count, cannot overflow; a 16 x 16 picture
    // needs 256 whole pixels here.
    if ((bytes.size() - at) / 4 < count) return {};
    IconImage icon;
    icon.width = static_cast<int>(width);
    icon.height = static_cast<int>(height);
    icon.argb.resize(count);
    for (std::size_t i = 0; i < count; ++i, at += 4) icon.argb[i] = ReadLe32(bytes, at);
    icons.push_back(std::move(icon));
  }
  return icons;
}

const std::vector<IconImage>& DefaultApplicationIcon() {
  static const std::vector<IconImage> icons = ParseIconSet(FindResource("MAINICON"));
  return icons;
}

}  // namespace vcl
