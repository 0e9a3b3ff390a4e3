#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vcl/exception.h"
#include "vcl/picture_decoders.h"

// One input for the fuzzer of a picture format, given that format's two readers.
template <typename ReadSize, typename Decode>
int FuzzPictureReaders(const std::uint8_t* data, std::size_t size, ReadSize readSize,
                       Decode decode) {
  const std::span<const std::uint8_t> bytes{data, size};
  // A control is laid out by the size its picture's header declares, read without the pixels:
  // wherever the pixels decode, that size must be theirs.
  std::optional<vcl::PictureSize> declared;
  try {
    declared = readSize(bytes);
  } catch (const vcl::Exception&) {
  }
  try {
    const vcl::Bitmap bitmap = decode(bytes);
    if (bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height) {
      __builtin_trap();  // a picture whose pixels do not match its size
    }
    if (!declared || declared->width != bitmap.width || declared->height != bitmap.height) {
      __builtin_trap();  // decoded, but laid out at another size or refused by its header
    }
  } catch (const vcl::Exception&) {
  }
  return 0;
}
