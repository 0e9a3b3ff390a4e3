#include <cstdint>
#include <optional>

#include "vcl/exception.h"
#include "vcl/picture_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A control is laid out by the size its picture's header declares, read without the pixels:
  // wherever the pixels decode, that size must be theirs.
  std::optional<vcl::PictureSize> declared;
  try {
    declared = vcl::ReadJpegSize({data, size});
  } catch (const vcl::Exception&) {
  }
  try {
    const vcl::Bitmap bitmap = vcl::DecodeJpeg({data, size});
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
