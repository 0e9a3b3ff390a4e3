#pragma once

#include <cstdint>
#include <span>

#include "vcl/bitmap.h"

namespace vcl {

// Decoders of stored pictures. Every one of them checks the declared size against
// kMaxPictureSide before it reserves memory and throws Exception on anything it cannot
// read; none of them ends the process.

// Windows bitmap, uncompressed: 16 bits per pixel (5-5-5, or 5-6-5 bit fields), 24, or 32
// (byte-wide bit fields), rows stored bottom-up or top-down, alpha ignored. A 5-bit channel v
// becomes v * 255 / 31 (a 6-bit one v * 255 / 63), rounded down, so a 16-bit picture shows the
// colours it was drawn with. The header must agree with the bytes: one plane, the declared
// file size exactly the bytes given, a stated image size and colour table within them.
Bitmap DecodeBmp(std::span<const std::uint8_t> bytes);

// JPEG, grey or colour. Data that libjpeg would only warn about (a file cut short,
// corrupt entropy data) is refused, not shown half-decoded.
Bitmap DecodeJpeg(std::span<const std::uint8_t> bytes);

// Chooses the decoder by the file's signature ("BM" or FF D8).
Bitmap DecodePicture(std::span<const std::uint8_t> bytes);

// A picture's size as its header declares it, with none of its pixels decoded: a control can be
// laid out by a picture that is drawn later, or never. Throws Exception where the decoder would
// refuse the header: a bitmap's is checked against the bytes as for decoding, a JPEG's is read
// up to its first scan (damaged entropy data only shows when it is decoded).
struct PictureSize {
  int width = 0;
  int height = 0;
};
PictureSize ReadBmpSize(std::span<const std::uint8_t> bytes);
PictureSize ReadJpegSize(std::span<const std::uint8_t> bytes);
PictureSize ReadPictureSize(std::span<const std::uint8_t> bytes);

}  // namespace vcl
