// The application icon: the reader of its stored sizes and the drawing the executable carries.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "vcl/application_icon.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the lowest byte first, so 0x00112233 goes in as 33 22 11 00. Sides and pixels of the
// sets below are both written through here.
void PutLe32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One stored size: width, height, then the pixels, four bytes each. The pixel count is not checked
// against the sides, so a case below can claim sides with no pixels behind them.
Bytes Picture(std::uint32_t width, std::uint32_t height, std::initializer_list<std::uint32_t> px) {
  Bytes out;
  PutLe32(out, width);
  PutLe32(out, height);
  for (std::uint32_t p : px) PutLe32(out, p);
  return out;
}

Bytes Join(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

TEST(IconSet, ReadsEverySizeInOrderWithItsAlpha) {
  // The pictures follow each other with no count or separator. The reader finds the second one
  // only by working out the first one's length: 8 bytes of sides plus 2 * 1 * 4 of pixels.
  const Bytes bytes = Join(Picture(2, 1, {0x00112233, 0xFF445566}), Picture(1, 1, {0x80FFFFFF}));
  const std::vector<vcl::IconImage> icons = vcl::ParseIconSet(bytes);
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].width, 2);
  EXPECT_EQ(icons[0].height, 1);
  // The colour under a zero alpha must come back whole, so the reader may neither clear nor
  // premultiply it.
  EXPECT_EQ(icons[0].argb, (std::vector<std::uint32_t>{0x00112233, 0xFF445566}));
  EXPECT_EQ(icons[1].argb, (std::vector<std::uint32_t>{0x80FFFFFF}));
}

TEST(IconSet, RefusesDamagedSetsAsAWhole) {
  // Put in front of most damaged pictures, so that a reader that kept what it had read before the
  // damage would fail.
  const Bytes good = Picture(1, 1, {0xFF000000});
  Bytes cutPixels = Picture(2, 2, {1, 2, 3, 4});
  // Leaves 23 of the 24 bytes: 8 of sides and 15 of the 16 for pixels.
  cutPixels.pop_back();
  Bytes hugeClaim;  // a side that would ask for gigabytes is refused before any allocation
  PutLe32(hugeClaim, 0xFFFFFFFF);
  PutLe32(hugeClaim, 0xFFFFFFFF);
  const struct {
    std::string name;
    Bytes bytes;
  } cases[] = {
      {"header cut short", Join(good, Bytes{1, 0, 0})},
      {"pixels cut short", Join(good, cutPixels)},
      {"zero width", Join(good, Picture(0, 1, {}))},
      {"zero height", Join(good, Picture(1, 0, {}))},
      {"side above the limit", Picture(vcl::kMaxIconSide + 1, 1, {})},
      {"absurd sides", hugeClaim},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(vcl::ParseIconSet(c.bytes).empty()) << c.name;
  }
  EXPECT_TRUE(vcl::ParseIconSet({}).empty());
}

// The drawing from assets/make_icon.py: every usual size, square, largest first, the window
// shape opaque in the middle and the corners left transparent.
TEST(DefaultApplicationIcon, CarriesTheUsualSizesWithTransparentCorners) {
  const std::vector<vcl::IconImage>& icons = vcl::DefaultApplicationIcon();
  std::vector<int> sides;
  for (const vcl::IconImage& icon : icons) {
    sides.push_back(icon.width);
    // Stops the test here, because the lookup below uses the width as the row length and for both
    // far edges.
    ASSERT_EQ(icon.width, icon.height);
    const int n = icon.width;
    auto alpha = [&](int x, int y) { return icon.argb[static_cast<std::size_t>(y) * n + x] >> 24; };
    EXPECT_EQ(alpha(0, 0), 0u) << n;
    EXPECT_EQ(alpha(n - 1, 0), 0u) << n;
    EXPECT_EQ(alpha(0, n - 1), 0u) << n;
    EXPECT_EQ(alpha(n - 1, n - 1), 0u) << n;
    EXPECT_EQ(alpha(n / 2, n / 2), 0xFFu) << n;
  }
  // The order counts as well as the sizes.
  EXPECT_EQ(sides, (std::vector<int>{256, 128, 64, 48, 32, 24, 22, 16}));
}

}  // namespace
