/*
 * Builds BMP and JPEG files in memory, hands them to the decoders and the size readers, and checks
 * either the exact or near pixels that come back or the exception that is thrown. Bitmaps are
 * written byte by byte and then patched at fixed offsets, so a bad case can differ from a good
 * file in a single field; JPEGs come from libjpeg and are cut or patched afterwards. The lists of
 * bad headers are shared: the decoders and the size readers run through the same ones and must
 * give the same message parts. Damaged JPEG scans are kept in a list of their own, because the
 * decoder must refuse them while the size reader must still succeed.
 */
#include "vcl/picture_decoders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "vcl/exception.h"
#include "vcl/resources.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using vcl::Xrgb;

// Low byte first, as both the BMP headers and 16-bit pixels are stored; bits above the low 16 are
// dropped.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
// A negative width or height arrives here converted modulo 2^32, so -1 is written as four 0xFF
// bytes, the two's complement form that a signed field needs.
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Overwrites four bytes in place and never grows the vector, so `at + 3` must already be inside
// it.
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A bitmap file written field by field. `rows` are the stored rows, already padded to 4 bytes,
// in file order; masks go after a 40-byte header or inside a longer one, where Windows puts them.
Bytes Bmp(std::int32_t width, std::int32_t height, int depth, std::uint32_t compression,
          const Bytes& rows, std::vector<std::uint32_t> masks = {}, std::uint32_t info_size = 40) {
  // The larger of two ends wins. A 40-byte header with three masks ends at max(54, 66) = 66, the
  // masks following it; a 124-byte one ends at max(138, 66) = 138, the masks lying inside it. A
  // claimed size of 12 still gives 54, since the 40-byte layout is written regardless.
  const std::uint32_t header_end = std::max<std::uint32_t>(
      14 + info_size, 14 + 40 + 4 * static_cast<std::uint32_t>(masks.size()));
  // The order of these writes fixes the offsets that the tests patch: file size at 2, pixel offset
  // at 10, header size at 14, width at 18, height at 22, planes at 26, depth at 28, compression at
  // 30, image size at 34, colour count at 46 and the masks from 54. Inserting or moving a field
  // would silently make those patches hit something else.
  Bytes b = {'B', 'M'};
  Put32(b, header_end + rows.size());
  Put32(b, 0);
  Put32(b, header_end);
  Put32(b, info_size);
  Put32(b, width);
  Put32(b, height);
  Put16(b, 1);
  Put16(b, depth);
  Put32(b, compression);
  Put32(b, rows.size());
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  for (std::uint32_t m : masks) Put32(b, m);
  // Zero-fills what a longer header has beyond the masks. It can't cut anything off, because
  // `header_end` is at least the 54 bytes and the masks already written.
  b.resize(header_end, 0);
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

// The same file with a field overwritten after it was written.
Bytes With32(Bytes b, std::size_t at, std::uint32_t v) {
  // `b` was taken by value, so the caller's file stays whole and can serve as the base of many
  // cases.
  Set32(b, at, v);
  return b;
}
Bytes With16(Bytes b, std::size_t at, std::uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
  return b;
}

// Inserts an optional colour table of `entries` between the header and the pixels, with the
// pixel offset, the file size and the table's count moved to match.
Bytes WithColourTable(Bytes b, std::uint32_t entries) {
  // Two of the offset's four bytes are enough, since the headers built here end far below 65536.
  const std::uint32_t offset = b[10] | b[11] << 8;
  // The filler is not zero, so a decoder that took the table for pixels would return visibly wrong
  // colours instead of black.
  b.insert(b.begin() + offset, 4 * entries, 0xAB);
  // Has to follow the insertion, as it records the grown size. For the 1 x 2 picture of 24 bits,
  // 54 + 8 = 62 bytes become 70 with two entries, and the pixel offset moves from 54 to 62.
  Set32(b, 2, b.size());
  Set32(b, 10, offset + 4 * entries);
  Set32(b, 46, entries);
  return b;
}

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;
// Masks go in red, green, blue order, the order in which `Bmp` writes them to the file.
const std::vector<std::uint32_t> k555 = {0x7C00, 0x03E0, 0x001F};
const std::vector<std::uint32_t> k565 = {0xF800, 0x07E0, 0x001F};

// Each channel must already fit its 5 bits: nothing is masked, so a larger value would spill into
// its neighbour. The top bit stays clear.
std::uint16_t P555(unsigned r, unsigned g, unsigned b) {
  return (r << 10) | (g << 5) | b;
}
// Green has 6 bits here, 0 to 63, while red and blue have 5.
std::uint16_t P565(unsigned r, unsigned g, unsigned b) {
  return (r << 11) | (g << 5) | b;
}

// Three pixels take 6 bytes and are padded to 8; an even number of pixels needs no padding.
Bytes Row16(std::vector<std::uint16_t> pixels) {
  Bytes b;
  for (auto p : pixels) Put16(b, p);
  while (b.size() % 4 != 0) b.push_back(0);
  return b;
}
Bytes Concat(std::vector<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The colours of our 16-bit pictures, drawn at 5 bits per channel.
constexpr std::uint16_t kWindow = (30 << 10) | (30 << 5) | 29;  // #F6F6EE
// Channels widen by v * 255 / 31 rounded down: 14 gives 3570 / 31 = 115, which is 0x73.
constexpr std::uint16_t kFrame = (14 << 10) | (14 << 5) | 14;   // #737373
constexpr std::uint16_t kStroke = (15 << 10) | (15 << 5) | 15;  // #7B7B7B
constexpr std::uint16_t kEdge = (25 << 10) | (25 << 5) | 24;    // #CDCDC5

// `pixels` is in display order whichever way the file stores its rows, so for a bottom-up file the
// expected rows are the reverse of those passed to `Bmp`.
struct GoodBmp {
  const char* name;
  Bytes file;
  int width, height;
  std::vector<Xrgb> pixels;  // top row first
};

TEST(PictureDecodersBmp, DecodesSupportedLayoutsExactly) {
  // Some expected values, traced: in the plain 5-5-5 case the pixel with 0x8000 set must still
  // give 8, 16, 24 for 1, 2, 3, the spare bit being ignored. In 5-6-5, green 22 gives 22 * 255 /
  // 63 = 89 = 0x59. In the V4 case the bytes 00 33 22 11 read as 0x11223300, from which the masks
  // take red 0x33, green 0x22 and blue 0x11.
  const std::vector<GoodBmp> cases = {
      {"16-bit 5-5-5 bit fields, bottom-up",
       Bmp(2, 2, 16, kBitfields, Concat({Row16({kFrame, kStroke}), Row16({kWindow, kEdge})}), k555),
       2,
       2,
       {Xrgb{0xF6F6EE}, Xrgb{0xCDCDC5}, Xrgb{0x737373}, Xrgb{0x7B7B7B}}},
      {"16-bit plain 5-5-5 with row padding",
       Bmp(3, 2, 16, kRgb,
           Concat(
               {Row16({P555(31, 0, 0), P555(0, 31, 0), P555(0, 0, 31)}),
                Row16({P555(26, 27, 28), static_cast<std::uint16_t>(0x8000 | P555(1, 2, 3)), 0})})),
       3,
       2,
       {Xrgb{0xD5DEE6}, Xrgb{0x081018}, Xrgb{0x000000}, Xrgb{0xFF0000}, Xrgb{0x00FF00},
        Xrgb{0x0000FF}}},
      {"16-bit 5-6-5 bit fields, top-down, masks inside a V5 header",
       Bmp(2, -1, 16, kBitfields, Row16({P565(31, 63, 0), P565(24, 22, 1)}), k565, 124),
       2,
       1,
       {Xrgb{0xFFFF00}, Xrgb{0xC55908}}},
      {"24-bit bottom-up with row padding",
       Bmp(3, 2, 24, kRgb,
           {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0, 0, 0,  // bottom row
            0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0, 0, 0}),
       3,
       2,
       {Xrgb{0x0000FF}, Xrgb{0x00FF00}, Xrgb{0xFF0000}, Xrgb{0x030201}, Xrgb{0x131211},
        Xrgb{0x232221}}},
      {"32-bit top-down, stray alpha bytes ignored",
       Bmp(2, -2, 32, kRgb,
           {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0xFF, 0xEE, 0xF6, 0xF6, 0x80, 0, 0, 0, 0x7F}),
       2,
       2,
       {Xrgb{0x302010}, Xrgb{0x605040}, Xrgb{0xF6F6EE}, Xrgb{0x000000}}},
      {"32-bit bit fields B-G-R-X in a V4 header",
       Bmp(1, 1, 32, kBitfields, {0x00, 0x33, 0x22, 0x11}, {0x0000FF00, 0x00FF0000, 0xFF000000},
           108),
       1,
       1,
       {Xrgb{0x332211}}},
      {"24-bit top-down, image size left 0, a colour table before the pixels",
       With32(WithColourTable(Bmp(1, -2, 24, kRgb, {0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0}), 2),
              34, 0),
       1,
       2,
       {Xrgb{0x030201}, Xrgb{0x060504}}},
      {"32-bit bit fields, a V5 header with an alpha mask beside the colours",
       Bmp(1, 1, 32, kBitfields, {0x44, 0x33, 0x22, 0x11},
           {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 124),
       1,
       1,
       {Xrgb{0x223344}}},
  };
  // One file's mismatch doesn't stop the others, and the trace names the layout that failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const vcl::Bitmap bmp = vcl::DecodeBmp(c.file);
    EXPECT_EQ(bmp.width, c.width);
    EXPECT_EQ(bmp.height, c.height);
    EXPECT_EQ(bmp.pixels, c.pixels);
  }
}

// Our pictures' colours depend on the exact widening: v * 255 / 31 rounded down. SDL 2.26
// gets 6-bit green wrong for ten values (63 becomes 254), which this sweep would catch.
TEST(PictureDecodersBmp, WidensEveryChannelValueByFloor255) {
  std::vector<std::uint16_t> all555, all565;
  // Blue runs against red and green, so a decoder that swapped red and blue would fail here.
  for (unsigned v = 0; v < 32; ++v) all555.push_back(P555(v, v, 31 - v));
  // Green takes all 64 values while red and blue move at half its pace, which keeps them within 5
  // bits: 63 / 2 = 31.
  for (unsigned v = 0; v < 64; ++v) all565.push_back(P565(v / 2, v, v / 2));
  const vcl::Bitmap a = vcl::DecodeBmp(Bmp(32, 1, 16, kRgb, Row16(all555)));
  const vcl::Bitmap b = vcl::DecodeBmp(Bmp(64, 1, 16, kBitfields, Row16(all565), k565));
  for (unsigned v = 0; v < 32; ++v) {
    // Integer division gives the floor: for v = 1 it is 255 / 31 = 8, and blue is then 30 * 255 /
    // 31 = 246.
    const unsigned w = v * 255 / 31, w_inv = (31 - v) * 255 / 31;
    EXPECT_EQ(a.At(v, 0), vcl::MakeXrgb(w, w, w_inv)) << "5-bit value " << v;
  }
  for (unsigned v = 0; v < 64; ++v) {
    const unsigned rb = (v / 2) * 255 / 31;
    EXPECT_EQ(b.At(v, 0), vcl::MakeXrgb(rb, v * 255 / 63, rb)) << "6-bit value " << v;
  }
  // Spot values that our pictures use, written out.
  const std::vector<std::pair<unsigned, unsigned>> spots = {
      {14, 0x73}, {15, 0x7B}, {24, 197},  {25, 205},  {26, 213},
      {27, 222},  {28, 230},  {29, 0xEE}, {30, 0xF6}, {31, 0xFF}};
  // Shifting by 16 leaves the red byte, which in this picture carries v itself. These literals
  // don't depend on the formula used in the loops above.
  for (auto [v, expected] : spots) EXPECT_EQ(a.At(v, 0).value >> 16, expected) << v;
}

// `message_part` need only occur somewhere in the message, so it should be specific enough to tell
// the intended refusal from another one.
struct BadInput {
  const char* name;
  Bytes file;
  const char* message_part;
};

// Takes a function returning void so that decoders and size readers, whose results differ, can
// both be passed; the result is thrown away. Only `vcl::Exception` counts as a refusal: an
// exception of another type leaves this loop and fails the test.
void ExpectAllRejected(const std::vector<BadInput>& cases,
                       const std::function<void(std::span<const std::uint8_t>)>& decode,
                       const std::string& prefix) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      decode(c.file);
      ADD_FAILURE() << "accepted";
    } catch (const vcl::Exception& e) {
      const std::string message = e.what();
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // that the message begins with the prefix.
      EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
      EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    }
  }
}

// Every bitmap the decoder refuses, each for a fault of its header (the pixels are only copied).
std::vector<BadInput> BadBmps() {
  // The base of most cases: a row is 9 bytes padded to 12, so two rows take 24 and the file is 54
  // + 24 = 78 bytes. The numbers patched in below are chosen around these.
  const Bytes good = Bmp(3, 2, 24, kRgb, Bytes(24, 0x55));
  // 20 bytes hold the 14-byte file header and only the start of the info header.
  Bytes truncated_header(good.begin(), good.begin() + 20);
  Bytes truncated_pixels(good.begin(), good.end() - 1);
  Bytes offset_past_end = good;
  Set32(offset_past_end, 10, 0x7FFFFFFF);
  Bytes offset_into_header = good;
  // 40 lies inside the file, but before byte 54, where the header ends.
  Set32(offset_into_header, 10, 40);
  Bytes not_bm = good;
  not_bm[1] = 'A';
  const Bytes row = Row16({kWindow});
  // The masks fill bytes 54 to 65, so the cut at 60 further down falls in the middle of the second
  // one.
  const Bytes with_masks = Bmp(1, 1, 16, kBitfields, row, k555);

  // Several cases sit one step past a limit: image sizes of 23 and 25 surround the true 24, and a
  // single colour entry needs 4 bytes where the pixels start at once. Others aim at arithmetic:
  // 2^30 entries of 4 bytes make 2^32, which is 0 in 32 bits, and the most negative height has no
  // positive counterpart in 32 bits. The RLE8 file must be refused for its depth, so that check
  // has to come before the one on compression.
  const std::vector<BadInput> cases = {
      {"empty", {}, "signature"},
      {"BM only", {'B', 'M'}, "truncated header"},
      {"not BM", not_bm, "signature"},
      {"truncated header", truncated_header, "truncated header"},
      {"truncated pixels", truncated_pixels, "truncated pixel data"},
      {"pixel offset past the end", offset_past_end, "truncated pixel data"},
      {"pixel offset inside the header", offset_into_header, "overlaps the header"},
      {"core header", Bmp(1, 1, 24, kRgb, Bytes(4, 0), {}, 12), "header size"},
      {"width 0", Bmp(0, 1, 16, kRgb, row), "empty picture"},
      {"negative width", Bmp(-1, 1, 16, kRgb, row), "empty picture"},
      {"height 0", Bmp(1, 0, 16, kRgb, row), "empty picture"},
      {"65500 x 65500 in a tiny file", Bmp(65500, 65500, 16, kRgb, row), "too large"},
      {"most negative height", Bmp(1, INT32_MIN, 16, kRgb, row), "too large"},
      {"one column over the limit, all pixels present",
       Bmp(vcl::kMaxPictureSide + 1, 1, 24, kRgb, Bytes((vcl::kMaxPictureSide + 1) * 3 + 1, 0)),
       "too large"},
      {"1 bpp", Bmp(1, 1, 1, kRgb, Bytes(4, 0)), "depth"},
      {"4 bpp", Bmp(1, 1, 4, kRgb, Bytes(4, 0)), "depth"},
      {"8 bpp", Bmp(1, 1, 8, kRgb, Bytes(4, 0)), "depth"},
      {"RLE8", Bmp(1, 1, 8, kRle8, Bytes(4, 0)), "depth"},
      {"RLE as a 16-bit compression", Bmp(1, 1, 16, kRle4, row), "compression"},
      {"bit fields on 24 bpp", Bmp(1, 1, 24, kBitfields, Bytes(4, 0), k555), "compression"},
      {"16-bit 4-4-4 masks", Bmp(1, 1, 16, kBitfields, row, {0xF00, 0xF0, 0xF}), "masks"},
      {"bit fields masks cut off", Bytes(with_masks.begin(), with_masks.begin() + 60),
       "truncated header"},
      {"two planes", With16(good, 26, 2), "plane count of 2"},
      {"no planes", With16(good, 26, 0), "plane count of 0"},
      {"32-bit 10-bit masks", Bmp(1, 1, 32, kBitfields, Bytes(4, 0), {0x3FF00000, 0xFFC00, 0x3FF}),
       "32-bit channel masks"},
      {"32-bit mask with a gap", Bmp(1, 1, 32, kBitfields, Bytes(4, 0), {0xFF0000, 0xFF00, 0x1FE}),
       "32-bit channel masks"},
      {"32-bit red and green the same byte",
       Bmp(1, 1, 32, kBitfields, Bytes(4, 0), {0xFF0000, 0xFF0000, 0xFF}), "overlapping"},
      {"alpha mask over the green bits",
       Bmp(1, 1, 16, kBitfields, row, {0x7C00, 0x03E0, 0x001F, 0x0200}, 56), "alpha mask"},
      {"alpha mask beyond a 16-bit pixel",
       Bmp(1, 1, 16, kBitfields, row, {0x7C00, 0x03E0, 0x001F, 0x10000}, 56), "alpha mask"},
      {"alpha mask in two runs",
       Bmp(1, 1, 32, kBitfields, Bytes(4, 0), {0xFF0000, 0xFF00, 0xFF, 0x81000000}, 108),
       "alpha mask"},
      {"colour table running into the pixels", With32(good, 46, 1), "colour table of 1 entries"},
      {"colour table of 2^30 entries", With32(good, 46, 1u << 30), "colour table"},
      {"image size short of the rows", With32(good, 34, 23), "image size of 23 bytes"},
      {"image size past the end of the file", With32(good, 34, 25), "image size of 25 bytes"},
      {"file size larger than the bytes", With32(good, 2, good.size() + 1), "file size of"},
      {"file size smaller than the bytes", With32(good, 2, good.size() - 1), "file size of"},
      {"bytes after the declared end", Concat({good, {0}}), "file size of"},
  };
  return cases;
}

TEST(PictureDecodersBmp, RejectsBadInputWithException) {
  ExpectAllRejected(BadBmps(), vcl::DecodeBmp, "BMP: ");
}

// A JPEG made by libjpeg's own compressor; `pixel` gives each sample's components.
Bytes EncodeJpeg(int width, int height, int components,
                 const std::function<std::vector<std::uint8_t>(int, int)>& pixel,
                 bool progressive = false) {
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  // The error handler must be in place before the compressor is created, since creating it can
  // already report an error. The standard handler ends the process on a fatal error, so a failed
  // encoding stops the whole test run.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates one itself and enlarges it as needed. `out` and `size`
  // are final only after `jpeg_finish_compress`, and the buffer is then ours to free.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // Must follow the setting of the input colour space, from which it picks the file's own, and
  // precede the quality and progression calls, whose settings it would otherwise reset.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // One scan line with its components interleaved. `pixel` must return exactly `components`
  // values, or the copy below would run into the next sample or past the row.
  std::vector<std::uint8_t> row(width * components);
  // `next_scanline` is moved on by `jpeg_write_scanlines`, so the loop has no counter of its own.
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < width; ++x) {
      const auto p = pixel(x, info.next_scanline);
      std::copy(p.begin(), p.end(), row.begin() + x * components);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The bytes are copied out before libjpeg's buffer is released; it came from malloc, hence
  // `free`.
  Bytes result(out, out + size);
  std::free(out);
  return result;
}

// Four 8 x 8 blocks: red, green / blue, white.
std::vector<std::uint8_t> Quadrants(int x, int y) {
  // Each colour fills a whole luma block, but libjpeg's default halving of chroma makes all four
  // share one chroma block, so they come back only approximately. Beyond 16 x 16 the right and
  // lower colours simply continue.
  if (y < 8)
    return x < 8 ? std::vector<std::uint8_t>{230, 20, 20} : std::vector<std::uint8_t>{20, 200, 40};
  return x < 8 ? std::vector<std::uint8_t>{30, 40, 220} : std::vector<std::uint8_t>{250, 250, 250};
}

bool Near(Xrgb actual, Xrgb expected, int tolerance) {
  for (int shift : {0, 8, 16}) {
    // Both channels become int before the subtraction, because an unsigned difference would wrap
    // when the actual value is the smaller one. Each channel is judged alone: with a tolerance of
    // 12, an expected 200 admits 188 to 212.
    if (std::abs(int((actual.value >> shift) & 0xFF) - int((expected.value >> shift) & 0xFF)) >
        tolerance) {
      return false;
    }
  }
  return true;
}

// Returns the position of the 0xFF byte, so callers count segment fields from there. When nothing
// matches, the test is marked failed but goes on with 0.
std::size_t FindMarker(const Bytes& jpeg, std::uint8_t marker) {
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
  }
  ADD_FAILURE() << "no marker " << int(marker);
  return 0;
}

// Rewrites the frame header's declared size; the scan data stays that of the small picture.
Bytes WithDeclaredSize(Bytes jpeg, unsigned width, unsigned height) {
  // 0xC0 is the baseline frame header, so this doesn't serve progressive files, which use 0xC2.
  // After the marker come two bytes of length and one of precision, which puts the height at +5
  // and the width at +7, both high byte first; 65500 is written as FF DC.
  const std::size_t sof = FindMarker(jpeg, 0xC0);
  jpeg[sof + 5] = height >> 8;
  jpeg[sof + 6] = height & 0xFF;
  jpeg[sof + 7] = width >> 8;
  jpeg[sof + 8] = width & 0xFF;
  return jpeg;
}

TEST(PictureDecodersJpeg, DecodesColourGreyAndProgressive) {
  struct Case {
    const char* name;
    Bytes file;
    int width, height;
    // Each sample is ((x, y), expected colour).
    std::vector<std::pair<std::pair<int, int>, Xrgb>> samples;
  };
  // The points lie near the middle of their blocks, away from the edges where neighbouring colours
  // bleed into each other.
  const std::vector<std::pair<std::pair<int, int>, Xrgb>> quadrants = {{{3, 3}, Xrgb{0xE61414}},
                                                                       {{12, 3}, Xrgb{0x14C828}},
                                                                       {{3, 12}, Xrgb{0x1E28DC}},
                                                                       {{12, 12}, Xrgb{0xFAFAFA}}};
  const std::vector<Case> cases = {
      {"baseline colour", EncodeJpeg(16, 16, 3, Quadrants), 16, 16, quadrants},
      {"progressive colour", EncodeJpeg(16, 16, 3, Quadrants, true), 16, 16, quadrants},
      {"grey, odd size",
       EncodeJpeg(
           5, 3, 1,
           [](int x, int) { return std::vector<std::uint8_t>{std::uint8_t(x < 3 ? 40 : 200)}; }),
       5,
       3,
       {{{0, 1}, Xrgb{0x282828}}, {{4, 2}, Xrgb{0xC8C8C8}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const vcl::Bitmap bmp = vcl::DecodeJpeg(c.file);
    // These must be fatal: the samples below are read by coordinates that exist only if the size
    // is right.
    ASSERT_EQ(bmp.width, c.width);
    ASSERT_EQ(bmp.height, c.height);
    ASSERT_EQ(bmp.pixels.size(), std::size_t(c.width * c.height));
    for (auto [at, colour] : c.samples) {
      EXPECT_PRED3(Near, bmp.At(at.first, at.second), colour, 12)
          << "at " << at.first << "," << at.second;
    }
  }
}

// JPEGs whose fault is in what comes before the first scan: a header the size reader refuses too.
std::vector<BadInput> BadJpegHeaders() {
  const Bytes good = EncodeJpeg(16, 16, 3, Quadrants);
  // A fixed formula keeps the garbage the same on every run. Its first byte is 11, so no marker
  // follows the start of image.
  Bytes garbage = {0xFF, 0xD8};
  for (int i = 0; i < 200; ++i) garbage.push_back(std::uint8_t(i * 37 + 11));
  const std::size_t sos = FindMarker(good, 0xDA);
  // Where the expected part is just "JPEG", the case asks for no more than the prefix already
  // does.
  return {
      {"empty", {}, "no data"},
      {"SOI only", {0xFF, 0xD8}, "JPEG"},
      {"not a JPEG", Bmp(1, 1, 24, kRgb, Bytes(4, 0)), "JPEG"},
      {"cut inside the header", Bytes(good.begin(), good.begin() + sos / 2), "JPEG"},
      {"garbage after SOI", garbage, "JPEG"},
      {"declares 65500 x 65500", WithDeclaredSize(good, 65500, 65500), "too large"},
      {"declares one column over the limit", WithDeclaredSize(good, vcl::kMaxPictureSide + 1, 16),
       "too large"},
      {"declares width 0", WithDeclaredSize(good, 0, 16), "JPEG"},
  };
}

// Damaged scans: a sound header, and pixels that cannot be decoded.
std::vector<BadInput> BadJpegScans() {
  const Bytes good = EncodeJpeg(16, 16, 3, Quadrants);
  const std::size_t sos = FindMarker(good, 0xDA);
  Bytes eoi_in_scan = good;
  // Half of the scan is dropped, then a proper end marker is added, so the stream is closed
  // correctly and only the pixel data is short. Libjpeg by default merely warns about this, or
  // about plain truncation, and fills in the rest, so both cases need a decoder that treats such
  // damage as an error.
  eoi_in_scan.resize(sos + (good.size() - sos) / 2);
  eoi_in_scan.insert(eoi_in_scan.end(), {0xFF, 0xD9});
  return {
      {"truncated halfway through the scan",
       Bytes(good.begin(), good.begin() + sos + (good.size() - sos) / 2), "JPEG"},
      {"end of image inside the scan", eoi_in_scan, "JPEG"},
  };
}

TEST(PictureDecodersJpeg, RejectsBadInputWithException) {
  ExpectAllRejected(BadJpegHeaders(), vcl::DecodeJpeg, "JPEG: ");
  ExpectAllRejected(BadJpegScans(), vcl::DecodeJpeg, "JPEG: ");
}

TEST(PictureDecodersPicture, ChoosesDecoderBySignature) {
  const vcl::Bitmap bmp = vcl::DecodePicture(Bmp(1, 1, 16, kRgb, Row16({kFrame})));
  EXPECT_EQ(bmp.pixels, std::vector<Xrgb>{Xrgb{0x737373}});
  const vcl::Bitmap jpeg = vcl::DecodePicture(EncodeJpeg(16, 16, 3, Quadrants));
  EXPECT_EQ(jpeg.width, 16);
  EXPECT_PRED3(Near, jpeg.At(12, 12), Xrgb{0xFAFAFA}, 12);

  // The expected prefix is "Picture: " and not that of a format, so these must be refused before a
  // decoder is chosen; a lone 'B' is not enough to count as a bitmap.
  const std::vector<BadInput> unknown = {
      {"empty", {}, "signature"},
      {"one byte", {'B'}, "signature"},
      {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "signature"},
  };
  ExpectAllRejected(unknown, vcl::DecodePicture, "Picture: ");
}

// Returns one component, for grey pictures. The value would wrap from x = 26 on; the 17 columns
// used here reach 160.
std::vector<std::uint8_t> Ramp(int x, int /*y*/) {
  return {std::uint8_t(x * 10)};
}

// A control is laid out by its picture's header before any pixel is decoded: the size read there is
// the decoded picture's, for every picture the program stores and the decoders' own layouts.
TEST(PictureSize, IsTheDecodedPicturesSize) {
  // The top-down entry stores a height of -3, so the size reader has to drop the sign just as the
  // decoder does.
  std::vector<std::pair<std::string, Bytes>> pictures = {
      {"16-bit bit fields",
       Bmp(3, 2, 16, kBitfields, Concat({Row16({1, 2, 3}), Row16({4, 5, 6})}), k555)},
      {"top-down 24-bit", Bmp(2, -3, 24, kRgb, Bytes(24, 0x20))},
      {"grey JPEG", EncodeJpeg(17, 9, 1, Ramp)},
      {"progressive JPEG", EncodeJpeg(40, 24, 3, Quadrants, true)},
  };
  for (const char* stored : {"titulek", "zavrit", "kom", "komcer", "komnop", "komcernop"}) {
    for (const char* version : {"", "@2x", "@3x"}) {
      const bool bitmap = std::string(stored) == "titulek" || std::string(stored) == "zavrit";
      const std::string name = std::string(stored) + version + (bitmap ? ".bmp" : ".jpg");
      const auto bytes = vcl::FindResource(name);
      pictures.emplace_back(name, Bytes(bytes.begin(), bytes.end()));
    }
  }
  for (const auto& [name, bytes] : pictures) {
    SCOPED_TRACE(name);
    // Stops at a resource that came back empty, with its name in the trace, instead of letting the
    // decoder throw on it.
    ASSERT_FALSE(bytes.empty());
    const vcl::Bitmap decoded = vcl::DecodePicture(bytes);
    const vcl::PictureSize size = vcl::ReadPictureSize(bytes);
    EXPECT_EQ(size.width, decoded.width);
    EXPECT_EQ(size.height, decoded.height);
  }
}

// What the decoders refuse in a header, the size reader refuses with the same words; a JPEG's
// damaged scan only shows when its pixels are decoded.
TEST(PictureSize, RefusesWhatTheDecodersRefuseInAHeader) {
  // The list includes a file that lacks only its last pixel byte, so the size reader must check
  // the bitmap's extent against the bytes it was given, not just read the width and height.
  ExpectAllRejected(BadBmps(), vcl::ReadBmpSize, "BMP: ");
  ExpectAllRejected(BadJpegHeaders(), vcl::ReadJpegSize, "JPEG: ");
  ExpectAllRejected({{"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "signature"}},
                    vcl::ReadPictureSize, "Picture: ");
  // The same files that `DecodeJpeg` must refuse: their frame header is whole and stands before
  // the damage, so the size must still be read as 16 x 16.
  for (const BadInput& scan : BadJpegScans()) {
    SCOPED_TRACE(scan.name);
    const vcl::PictureSize size = vcl::ReadJpegSize(scan.file);
    EXPECT_EQ(size.width, 16);
    EXPECT_EQ(size.height, 16);
  }
}

}  // namespace
