// The embedded pictures and recording, read byte by byte: these are the formats the decoders
// and the sound player are written for, so a regenerated asset that drifts from them (another
// BMP flavour, a progressive JPEG, an extra WAV chunk) must fail here and not at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/resources.h"

#include "close_icon_pixels.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

// Builds the value from the highest byte down, so bytes 2C 01 with width 2 give 0x012C, 300. A
// width above 4 would overflow the result. The span isn't bounds-checked, so the tests assert the
// size before they read.
std::uint32_t Le(Bytes b, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

// JPEG stores its markers and lengths high byte first, unlike BMP and WAV, hence a reader apart
// from Le.
std::uint32_t Be16(Bytes b, std::size_t at) {
  return (b[at] << 8) | b[at + 1];
}

// Takes the length explicitly, so zero bytes are kept and can be compared.
std::string Text(Bytes b, std::size_t at, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

// EXPECT rather than ASSERT, since a function that returns a value can't use ASSERT. A missing
// resource therefore comes back as an empty span, and the caller's own size assertion has to end
// the test before anything is indexed.
Bytes Resource(std::string_view name) {
  Bytes b = vcl::FindResource(name);
  EXPECT_FALSE(b.empty()) << name << " is not embedded";
  return b;
}

// The recording as made (the program embeds it packed: packed_wave_test.cpp).
TEST(AssetsWave, CommentaryIsCanonicalPcmOfExactLength) {
  std::ifstream in(TARVELIO_SOURCE_DIR "/assets/komentar.wav", std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
  Bytes wav = file;
  // 44 bytes of header and 759741 samples of two bytes each. A file that couldn't be opened reads
  // as empty and stops here too.
  ASSERT_EQ(wav.size(), 1519526u);
  EXPECT_EQ(Text(wav, 0, 4), "RIFF");
  EXPECT_EQ(Text(wav, 8, 8), "WAVEfmt ");
  // 12 bytes of RIFF header, 8 of chunk header and 16 of format put "data" at 36 only if no other
  // chunk comes between.
  EXPECT_EQ(Text(wav, 36, 4), "data");
  struct Field {
    const char* what;
    std::size_t at;
    int width;
    std::uint32_t value;
  };
  const Field fields[] = {
      {"RIFF size", 4, 4, 1519526 - 8},
      {"fmt size", 16, 4, 16},
      {"format", 20, 2, 1},
      {"channels", 22, 2, 1},
      {"sample rate", 24, 4, 44100},
      {"bytes per second", 28, 4, 88200},
      {"block align", 32, 2, 2},
      {"bits per sample", 34, 2, 16},
      {"data size", 40, 4, 759741 * 2},
  };
  for (const Field& f : fields) EXPECT_EQ(Le(wav, f.at, f.width), f.value) << f.what;

  // Levelled to about -1 dBFS: a silent or clipped recording is a broken build of it.
  int peak = 0;
  for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
    // The cast restores the sign: 0xFFFF becomes -1. abs works on an int, so -32768 gives 32768
    // without overflow and fails the upper limit below.
    peak = std::max(peak, std::abs(static_cast<std::int16_t>(Le(wav, at, 2))));
  }
  EXPECT_GT(peak, 26000);
  EXPECT_LT(peak, 32767);
}

// 5-5-5 bitmap pixel, top row first.
std::array<int, 3> Pixel555(Bytes bmp, int x, int y) {
  // Rows are padded to a multiple of four bytes and stored bottom first. In the 10 x 10 icon a row
  // takes 20 bytes, so y = 0 is stored row 9, at 66 + 9 * 20 = 246. x and y aren't checked.
  const int width = static_cast<int>(Le(bmp, 18, 4));
  const int height = static_cast<int>(Le(bmp, 22, 4));
  const std::size_t row = (static_cast<std::size_t>(width) * 2 + 3) & ~std::size_t{3};
  const std::uint32_t v = Le(bmp, Le(bmp, 10, 4) + (height - 1 - y) * row + x * 2, 2);
  return {static_cast<int>(v >> 10 & 31), static_cast<int>(v >> 5 & 31), static_cast<int>(v & 31)};
}

// Each channel is the 8-bit one shifted right by three: 0xF6 gives 30, 0xEE gives 29.
constexpr std::array<int, 3> kWindow555 = {30, 30, 29};  // #F6F6EE

TEST(AssetsBitmap, HeadersAreBottomUp555Bitfields) {
  struct Case {
    const char* name;
    int width, height;
  };
  for (const Case& c : {Case{"titulek.bmp", 292, 25}, Case{"zavrit.bmp", 10, 10}}) {
    SCOPED_TRACE(c.name);
    Bytes bmp = Resource(c.name);
    const std::uint32_t row = (c.width * 2 + 3) & ~3;
    // 66 is 14 bytes of file header, 40 of info header and three 4-byte masks.
    ASSERT_EQ(bmp.size(), 66 + row * c.height);
    EXPECT_EQ(Text(bmp, 0, 2), "BM");
    // Each entry is offset, width in bytes, expected value.
    const std::uint32_t expected[][3] = {
        {2, 4, static_cast<std::uint32_t>(bmp.size())},  // file size
        {10, 4, 66},                                     // pixels after header and masks
        {14, 4, 40},                                     // BITMAPINFOHEADER
        {18, 4, static_cast<std::uint32_t>(c.width)},
        {22, 4, static_cast<std::uint32_t>(c.height)},  // positive: bottom-up
        {26, 2, 1},
        {28, 2, 16},
        {30, 4, 3},  // BI_BITFIELDS
        {34, 4, row * c.height},
        {54, 4, 0x7C00},
        {58, 4, 0x03E0},
        {62, 4, 0x001F},
    };
    for (const auto& [at, width, value] : expected) {
      EXPECT_EQ(Le(bmp, at, static_cast<int>(width)), value) << "offset " << at;
    }
  }
}

TEST(AssetsBitmap, CloseIconMatchesItsPixelTable) {
  // The stored 5-bit channels are the table's colours before widening.
  const auto colour = [](char c) -> std::array<int, 3> {
    // Keeps the top five bits of each 8-bit channel, whose lowest bits are at 16, 8 and 0.
    const vcl::Xrgb rgb = CloseIconColour(c);
    return {static_cast<int>(rgb.value >> 19 & 31), static_cast<int>(rgb.value >> 11 & 31),
            static_cast<int>(rgb.value >> 3 & 31)};
  };
  Bytes bmp = Resource("zavrit.bmp");
  ASSERT_EQ(bmp.size(), 266u);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(Pixel555(bmp, x, y), colour(kCloseIconRows[y][x])) << "x " << x << ", y " << y;
    }
  }
}

TEST(AssetsBitmap, TitleHasDarkLetteringOnWindowColour) {
  Bytes bmp = Resource("titulek.bmp");
  ASSERT_EQ(bmp.size(), 66u + 584 * 25);
  int lettering = 0;
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 292; ++x) {
      // Counts exact matches only; 0x4A >> 3 is 9.
      if (Pixel555(bmp, x, y) == std::array{9, 9, 9}) ++lettering;  // #4A4A4A
    }
  }
  EXPECT_GT(lettering, 150);
  for (int x = 0; x < 292; ++x) {
    EXPECT_EQ(Pixel555(bmp, x, 0), kWindow555) << "top row, x " << x;
    EXPECT_EQ(Pixel555(bmp, x, 24), kWindow555) << "bottom row, x " << x;
  }
}

TEST(AssetsJpeg, ButtonsAreBaselineJfif102WithThreeComponents) {
  struct Case {
    const char* name;
    int width, height;
  };
  const Case cases[] = {
      {"kom.jpg", 94, 27},
      {"komcer.jpg", 94, 26},
      {"komnop.jpg", 25, 27},
      {"komcernop.jpg", 25, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes jpg = Resource(c.name);
    ASSERT_GT(jpg.size(), 20u);
    EXPECT_EQ(Be16(jpg, 0), 0xFFD8u);
    EXPECT_EQ(Be16(jpg, jpg.size() - 2), 0xFFD9u);
    ASSERT_EQ(Be16(jpg, 2), 0xFFE0u);
    EXPECT_EQ(Be16(jpg, 4), 16u);
    // The explicit length keeps the terminating zero in the comparison; a plain literal would end
    // before it.
    EXPECT_EQ(Text(jpg, 6, 5), std::string("JFIF\0", 5));
    EXPECT_EQ(jpg[11], 1);
    EXPECT_EQ(jpg[12], 2);

    // Walk the segments up to the scan; exactly one frame header, and it is SOF0.
    int frames = 0;
    std::size_t at = 2;
    // The bound leaves room for a marker and its length. The walk has to stop at the scan, because
    // the entropy-coded data after it isn't divided into segments with lengths.
    while (at + 4 <= jpg.size() && Be16(jpg, at) != 0xFFDA) {
      const std::uint32_t marker = Be16(jpg, at);
      // A wrong segment length lands the walk off a marker and ends the test here.
      ASSERT_EQ(marker >> 8, 0xFFu) << "offset " << at;
      // C4, C8 and CC lie within the range of frame markers but don't start a frame: C4, for one,
      // holds Huffman tables.
      const bool frame = marker >= 0xFFC0 && marker <= 0xFFCF && marker != 0xFFC4 &&
                         marker != 0xFFC8 && marker != 0xFFCC;
      if (frame) {
        ++frames;
        EXPECT_EQ(marker, 0xFFC0u) << "not baseline";
        EXPECT_EQ(jpg[at + 4], 8);
        // Height comes before width in a frame header.
        EXPECT_EQ(Be16(jpg, at + 5), static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(Be16(jpg, at + 7), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(jpg[at + 9], 3) << "components";
      }
      // The length counts its own two bytes but not the marker: the first segment, at 2 with
      // length 16, leads to 20.
      at += 2 + Be16(jpg, at + 2);
    }
    // Tells a walk that met the scan from one that ran out of bytes.
    ASSERT_LT(at + 4, jpg.size()) << "no scan";
    EXPECT_EQ(frames, 1);
  }
}

}  // namespace
