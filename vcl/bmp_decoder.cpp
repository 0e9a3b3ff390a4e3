// Windows bitmaps, read field by field. Only the uncompressed forms our pictures are stored
// in are accepted; every header field is checked against the bytes actually present before
// anything is allocated, so a damaged or hostile header ends in an Exception, never in a read
// past the end or a huge allocation.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "vcl/exception.h"
#include "vcl/picture_decoders.h"

namespace vcl {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
// Every header version from BITMAPINFOHEADER on keeps the three channel masks right after its
// first 40 bytes: after a 40-byte header they follow it, in the longer ones they are inside.
constexpr std::size_t kMasksOffset = kFileHeaderSize + 40;
constexpr std::size_t kMasksEnd = kMasksOffset + 12;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

[[noreturn]] void Fail(const std::string& what) {
  throw Exception("BMP: " + what);
}

std::uint32_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return Le16(b, at) | (Le16(b, at + 2) << 16);
}

// Info header sizes: BITMAPINFOHEADER, its V2 and V3 extensions, BITMAPV4HEADER, BITMAPV5HEADER.
// The 12-byte core header and OS/2's 64-byte one are older forms nothing of ours writes.
bool IsKnownInfoHeaderSize(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// One colour channel of a 16- or 32-bit pixel: a run of at most 8 contiguous bits (the mask
// checks below make sure of that).
struct Channel {
  std::uint32_t mask = 0;
  unsigned shift = 0;
  // A channel of fewer than 8 bits is widened to v * 255 / (2^bits - 1), rounded down, so that
  // a 5-bit 30 gives 0xF6 and 31 gives 0xFF: the colours our 16-bit pictures were drawn with.
  // Kept as a table, as three divisions per pixel cost more than the rest of the decoding.
  std::array<std::uint8_t, 256> widened{};
};

bool IsOneRun(std::uint32_t mask) {
  const std::uint32_t run = mask >> std::countr_zero(mask);
  return (run & (run + 1)) == 0;
}

Channel ChannelOf(std::uint32_t mask) {
  Channel c;
  c.mask = mask;
  c.shift = static_cast<unsigned>(std::countr_zero(mask));
  const unsigned max = (1u << std::popcount(mask)) - 1;
  for (unsigned v = 0; v <= max; ++v) c.widened[v] = static_cast<std::uint8_t>(v * 255 / max);
  return c;
}

unsigned Widen(std::uint32_t pixel, const Channel& c) {
  return c.widened[(pixel & c.mask) >> c.shift];
}

struct Layout {
  int width = 0;
  int height = 0;
  bool topDown = false;
  unsigned depth = 0;
  std::size_t pixelOffset = 0;
  std::size_t stride = 0;  // bytes per stored row, padded to 4
  Channel red, green, blue;
};

void CheckMasks16(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  const bool rgb555 = r == 0x7C00 && g == 0x03E0 && b == 0x001F;
  const bool rgb565 = r == 0xF800 && g == 0x07E0 && b == 0x001F;
  if (!rgb555 && !rgb565) Fail("unsupported 16-bit channel masks");
}

// 32-bit pixels carry whole bytes per channel; other widths would need a widening nothing of
// ours relies on, so they are refused rather than guessed.
void CheckMasks32(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  for (std::uint32_t m : {r, g, b}) {
    if (std::popcount(m) != 8 || !IsOneRun(m)) {
      Fail("unsupported 32-bit channel masks");
    }
  }
  if ((r & g) != 0 || (r & b) != 0 || (g & b) != 0) Fail("overlapping 32-bit channel masks");
}

// The fields not looked at below do not change the pixels: the pixels-per-metre resolution,
// the count of important colours, the two reserved words, and the V4/V5 colour-space fields
// (the canvas shows stored values as they are, and has no alpha).
Layout ReadHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') Fail("missing BM signature");
  if (bytes.size() < kFileHeaderSize + 4) Fail("truncated header");
  const std::uint32_t infoSize = Le32(bytes, kFileHeaderSize);
  if (!IsKnownInfoHeaderSize(infoSize)) {
    Fail("unsupported header size " + std::to_string(infoSize));
  }
  if (bytes.size() < kFileHeaderSize + infoSize) Fail("truncated header");

  const auto width = static_cast<std::int32_t>(Le32(bytes, 18));
  const auto height = static_cast<std::int32_t>(Le32(bytes, 22));
  const std::uint32_t planes = Le16(bytes, 26);
  const std::uint32_t depth = Le16(bytes, 28);
  const std::uint32_t compression = Le32(bytes, 30);
  const std::uint32_t imageSize = Le32(bytes, 34);
  const std::uint32_t coloursUsed = Le32(bytes, 46);
  const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
  if (width <= 0 || rows == 0) {
    Fail("empty picture " + std::to_string(width) + " x " + std::to_string(height));
  }
  if (width > kMaxPictureSide || rows > kMaxPictureSide) {
    Fail("picture " + std::to_string(width) + " x " + std::to_string(rows) + " is too large");
  }
  if (planes != 1) Fail("plane count of " + std::to_string(planes) + ", not 1");
  if (depth != 16 && depth != 24 && depth != 32) {
    Fail("unsupported depth of " + std::to_string(depth) + " bits per pixel");
  }
  const bool bitfields = compression == kBiBitfields && depth != 24;
  if (compression != kBiRgb && !bitfields) {
    Fail("unsupported compression " + std::to_string(compression));
  }

  Layout layout;
  layout.width = width;
  layout.height = static_cast<int>(rows);
  layout.topDown = height < 0;
  layout.depth = depth;
  std::size_t headerEnd = kFileHeaderSize + infoSize;
  // Without bit fields the masks are fixed by the depth, whatever a longer header holds there.
  std::uint32_t r = depth == 16 ? 0x7C00 : 0xFF0000;
  std::uint32_t g = depth == 16 ? 0x03E0 : 0x00FF00;
  std::uint32_t b = depth == 16 ? 0x001F : 0x0000FF;
  if (bitfields) {
    headerEnd = std::max(headerEnd, kMasksEnd);
    if (bytes.size() < headerEnd) Fail("truncated header");
    r = Le32(bytes, kMasksOffset);
    g = Le32(bytes, kMasksOffset + 4);
    b = Le32(bytes, kMasksOffset + 8);
    if (depth == 16) {
      CheckMasks16(r, g, b);
    } else {
      CheckMasks32(r, g, b);
    }
    // From the V3 header on, an alpha mask follows. Alpha is not shown, but the mask must
    // still describe a channel of this pixel: one run of bits beside the colours.
    if (infoSize >= 56) {
      const std::uint32_t alpha = Le32(bytes, kMasksEnd);
      const std::uint32_t pixelBits = depth == 16 ? 0xFFFF : 0xFFFFFFFF;
      const bool contiguous = alpha == 0 || IsOneRun(alpha);
      if (!contiguous || (alpha & (r | g | b)) != 0 || (alpha & ~pixelBits) != 0) {
        Fail("unsupported alpha mask");
      }
    }
  }
  layout.red = ChannelOf(r);
  layout.green = ChannelOf(g);
  layout.blue = ChannelOf(b);

  const std::uint32_t pixelOffset = Le32(bytes, 10);
  if (pixelOffset < headerEnd) Fail("pixel data overlaps the header");
  // A colour table is optional at these depths, but when one is declared it must fit between
  // the header and the pixels.
  if (headerEnd + 4 * static_cast<std::uint64_t>(coloursUsed) > pixelOffset) {
    Fail("colour table of " + std::to_string(coloursUsed) + " entries overlaps the pixel data");
  }
  layout.pixelOffset = pixelOffset;
  layout.stride = (static_cast<std::size_t>(width) * depth + 31) / 32 * 4;
  const std::uint64_t pixelBytes = static_cast<std::uint64_t>(layout.stride) * rows;
  if (pixelOffset > bytes.size() || bytes.size() - pixelOffset < pixelBytes) {
    Fail("truncated pixel data");
  }
  // Uncompressed pictures may leave the image size 0; a stated one must cover the rows and lie
  // inside the file.
  if (imageSize != 0 && (imageSize < pixelBytes || imageSize > bytes.size() - pixelOffset)) {
    Fail("image size of " + std::to_string(imageSize) + " bytes where the rows take " +
         std::to_string(pixelBytes) + " and the file holds " +
         std::to_string(bytes.size() - pixelOffset));
  }
  const std::uint32_t fileSize = Le32(bytes, 2);
  if (fileSize != bytes.size()) {
    Fail("file size of " + std::to_string(fileSize) + " bytes declared, " +
         std::to_string(bytes.size()) + " present");
  }
  return layout;
}

Xrgb ReadPixel(const std::uint8_t* at, const Layout& layout) {
  if (layout.depth == 24) return MakeXrgb(at[2], at[1], at[0]);
  const std::uint32_t p = layout.depth == 16
                              ? static_cast<std::uint32_t>(at[0] | at[1] << 8)
                              : static_cast<std::uint32_t>(at[0]) | at[1] << 8 | at[2] << 16 |
                                    static_cast<std::uint32_t>(at[3]) << 24;
  return MakeXrgb(Widen(p, layout.red), Widen(p, layout.green), Widen(p, layout.blue));
}

}  // namespace

PictureSize ReadBmpSize(std::span<const std::uint8_t> bytes) {
  const Layout layout = ReadHeader(bytes);
  return {layout.width, layout.height};
}

Bitmap DecodeBmp(std::span<const std::uint8_t> bytes) {
  const Layout layout = ReadHeader(bytes);
  Bitmap out;
  out.width = layout.width;
  out.height = layout.height;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  Xrgb* to = out.pixels.data();
  const std::size_t pixelSize = layout.depth / 8;
  for (int y = 0; y < layout.height; ++y) {
    const int stored = layout.topDown ? y : layout.height - 1 - y;
    const std::uint8_t* row =
        bytes.data() + layout.pixelOffset + static_cast<std::size_t>(stored) * layout.stride;
    for (int x = 0; x < layout.width; ++x) {
      *to++ = ReadPixel(row + static_cast<std::size_t>(x) * pixelSize, layout);
    }
  }
  return out;
}

}  // namespace vcl
