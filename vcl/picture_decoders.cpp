/*
 * Routes a stored picture by its first two bytes to the BMP or JPEG code, whose exceptions pass
 * through.
 */
#include "vcl/picture_decoders.h"

#include "vcl/exception.h"

namespace vcl {

Bitmap DecodePicture(std::span<const std::uint8_t> bytes) {
  // The size test comes first, so empty or one-byte input reaches the throw without being indexed.
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return DecodeBmp(bytes);
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return DecodeJpeg(bytes);
  throw Exception("Picture: neither a bitmap nor a JPEG (unknown signature)");
}

// Repeats DecodePicture's signature tests; a format added to one must be added to both.
PictureSize ReadPictureSize(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return ReadBmpSize(bytes);
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return ReadJpegSize(bytes);
  throw Exception("Picture: neither a bitmap nor a JPEG (unknown signature)");
}

}  // namespace vcl
