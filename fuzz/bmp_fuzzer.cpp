#include <cstdint>

#include "vcl/exception.h"
#include "vcl/picture_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const vcl::Bitmap bitmap = vcl::DecodeBmp({data, size});
    if (bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height) {
      __builtin_trap();  // a picture whose pixels do not match its size
    }
  } catch (const vcl::Exception&) {
  }
  return 0;
}
