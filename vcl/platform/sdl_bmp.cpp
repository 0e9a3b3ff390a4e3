// Windows bitmaps through SDL's reader. SDL allocates whatever a header declares, so the
// header is checked here first; SDL then does the parsing and the 24/32-bit conversion.
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "vcl/exception.h"
#include "vcl/picture_decoders.h"

namespace vcl {
namespace {

// Each file offset used below counts from the file's first byte, so it includes these 14 bytes.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kMasksOffset = kFileHeaderSize + 40;  // BI_BITFIELDS masks
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

[[noreturn]] void Fail(const std::string& what) {
  throw Exception("BMP: " + what);
}

// Checks no bounds: `at + 1` must lie inside `b`. Bytes 36 00 (hex) give 0x0036 = 54. The unsigned
// 32-bit result lets Le32 shift the upper half by 16 without signed overflow.
std::uint32_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return Le16(b, at) | (Le16(b, at + 2) << 16);
}

// None is shorter than 40 bytes, which the fixed field offsets in CheckHeader rely on.
bool IsKnownInfoHeaderSize(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// Everything SDL would otherwise trust: after this, SDL reads only inside `bytes` and
// allocates at most kMaxPictureSide squared pixels.
void CheckHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') Fail("missing BM signature");
  // The four extra bytes are the info header's own size, read next.
  if (bytes.size() < kFileHeaderSize + 4) Fail("truncated header");
  const std::uint32_t info_size = Le32(bytes, kFileHeaderSize);
  if (!IsKnownInfoHeaderSize(info_size)) {
    Fail("unsupported header size " + std::to_string(info_size));
  }
  // From here on at least 54 bytes exist, so the fields read below, the last ending at byte 33,
  // need no checks of their own.
  if (bytes.size() < kFileHeaderSize + info_size) Fail("truncated header");

  const auto width = static_cast<std::int32_t>(Le32(bytes, 18));
  const auto height = static_cast<std::int32_t>(Le32(bytes, 22));
  const std::uint32_t depth = Le16(bytes, 28);
  const std::uint32_t compression = Le32(bytes, 30);
  // A negative height marks rows stored top to bottom. It is widened before the sign changes, as
  // the lowest 32-bit value has no positive counterpart.
  const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
  if (width <= 0 || rows == 0) {
    Fail("empty picture " + std::to_string(width) + " x " + std::to_string(height));
  }
  if (width > kMaxPictureSide || rows > kMaxPictureSide) {
    Fail("picture " + std::to_string(width) + " x " + std::to_string(rows) + " is too large");
  }
  if (depth != 16 && depth != 24 && depth != 32) {
    Fail("unsupported depth of " + std::to_string(depth) + " bits per pixel");
  }
  // Masks mean nothing for 24 bits, so that pair is refused below as unsupported compression.
  const bool bitfields = compression == kBiBitfields && depth != 24;
  if (compression != kBiRgb && !bitfields) {
    Fail("unsupported compression " + std::to_string(compression));
  }

  std::size_t header_end = kFileHeaderSize + info_size;
  if (bitfields) {
    // After a 40-byte header the three masks follow it and end at 66; a 124-byte header already
    // holds them and ends at 138.
    header_end = std::max(header_end, kMasksOffset + 12);
    if (bytes.size() < header_end) Fail("truncated header");
    if (depth == 16) {
      const std::uint32_t r = Le32(bytes, kMasksOffset), g = Le32(bytes, kMasksOffset + 4),
                          b = Le32(bytes, kMasksOffset + 8);
      const bool rgb555 = r == 0x7C00 && g == 0x03E0 && b == 0x001F;
      const bool rgb565 = r == 0xF800 && g == 0x07E0 && b == 0x001F;
      if (!rgb555 && !rgb565) Fail("unsupported 16-bit channel masks");
    }
  }

  const std::uint32_t pixel_offset = Le32(bytes, 10);
  if (pixel_offset < header_end) Fail("pixel data overlaps the header");
  // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // units, 12 bytes.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * depth + 31) / 32 * 4;
  // The offset is compared first, so that the unsigned subtraction cannot wrap.
  if (pixel_offset > bytes.size() || bytes.size() - pixel_offset < stride * rows) {
    Fail("truncated pixel data");
  }
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Steps by the pitch, not by width times pixel size, since a row may end in padding.
const std::uint8_t* Row(const SDL_Surface& s, int y) {
  return static_cast<const std::uint8_t*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch;
}

// SDL 2.26 widens 6-bit green with a table that is off by one for ten values (63 gives
// 254), so 16-bit pixels are widened here: v * 255 / (2^bits - 1), rounded down.
unsigned Widen(std::uint32_t pixel, std::uint32_t mask, std::uint8_t shift, std::uint8_t loss) {
  // Green in 5-6-5 has a loss of 2, so max is 63: 63 gives 255 and 31 gives 125.
  const unsigned max = (1u << (8 - loss)) - 1;
  return ((pixel & mask) >> shift) * 255 / max;
}

void Copy16(const SDL_Surface& s, Bitmap& out) {
  const SDL_PixelFormat& f = *s.format;
  for (int y = 0; y < s.h; ++y) {
    const std::uint8_t* row = Row(s, y);
    for (int x = 0; x < s.w; ++x) {
      std::uint16_t p = 0;
      // Copied as bytes, so the read depends on neither alignment nor the type of SDL's buffer.
      std::memcpy(&p, row + static_cast<std::size_t>(x) * 2, 2);
      out.pixels.push_back(MakeXrgb(Widen(p, f.Rmask, f.Rshift, f.Rloss),
                                    Widen(p, f.Gmask, f.Gshift, f.Gloss),
                                    Widen(p, f.Bmask, f.Bshift, f.Bloss)));
    }
  }
}

// Serves 24-bit and 32-bit pictures alike. The converted copy is a surface of its own, freed on
// return, and the mask clears the unused top byte of each pixel.
void Copy32(SDL_Surface& loaded, Bitmap& out) {
  SurfacePtr s(SDL_ConvertSurfaceFormat(&loaded, SDL_PIXELFORMAT_XRGB8888, 0));
  if (!s) Fail(std::string("cannot convert pixels: ") + SDL_GetError());
  for (int y = 0; y < s->h; ++y) {
    const std::uint8_t* row = Row(*s, y);
    for (int x = 0; x < s->w; ++x) {
      std::uint32_t p = 0;
      std::memcpy(&p, row + static_cast<std::size_t>(x) * 4, 4);
      out.pixels.push_back(p & 0x00FFFFFFu);
    }
  }
}

}  // namespace

// Throws Exception on any refusal, by the checks here or by SDL. Pixels come out row by row from
// the top, without padding.
Bitmap DecodeBmp(std::span<const std::uint8_t> bytes) {
  CheckHeader(bytes);
  // SDL takes the size as an int, so a larger one would not survive the cast.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) Fail("file too large");
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (source == nullptr) Fail(std::string("cannot open: ") + SDL_GetError());
  // SDL closes the source whether loading succeeds or fails, so no path here frees it.
  SurfacePtr loaded(SDL_LoadBMP_RW(source, /*freesrc=*/1));
  if (!loaded) Fail(SDL_GetError());

  Bitmap out;
  out.width = loaded->w;
  out.height = loaded->h;
  out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height);
  if (SDL_MUSTLOCK(loaded.get())) SDL_LockSurface(loaded.get());
  if (loaded->format->BytesPerPixel == 2) {
    Copy16(*loaded, out);
  } else {
    Copy32(*loaded, out);
  }
  if (SDL_MUSTLOCK(loaded.get())) SDL_UnlockSurface(loaded.get());
  return out;
}

}  // namespace vcl
