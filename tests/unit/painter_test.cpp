// What controls draw with: the painter's operations in a small canvas, as pictures of the pixels
// they cover at scales with whole and uneven pens, and how they honour the origin and the clip.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "vcl/canvas.h"
#include "vcl/painter.h"

namespace {

using vcl::Bitmap;
using vcl::Canvas;
using vcl::Painter;
using vcl::Point;
using vcl::Rect;
using vcl::Xrgb;

constexpr Xrgb kPaper{0xFFFFFF};
constexpr Xrgb kInk{0x123456};
constexpr vcl::BevelColours kBevel{0xF0F0F0, 0xFFFFFE, 0xA0A0A0, 0x696969};
constexpr double kScales[] = {1.0, 1.25, 1.5, 1.8, 2.0, 3.0};

// A colour (low byte red) handed to the canvas as a pixel (low byte blue), or back, would swap
// red and blue on screen; neither way compiles, nor does a bare number pass for either: only
// ToXrgb crosses.
static_assert(!std::is_convertible_v<vcl::TColor, Xrgb>);
static_assert(!std::is_convertible_v<Xrgb, vcl::TColor>);
static_assert(!std::is_convertible_v<std::uint32_t, Xrgb>);
static_assert(!std::is_convertible_v<std::uint32_t, vcl::TColor>);
static_assert(vcl::ToXrgb(vcl::TColor{0x0000FF}) == Xrgb{0xFF0000});

// The canvas as rows of letters: '.' paper, '#' ink, and the bevel's f(ace), l(ight), s(hadow)
// and d(ark); '?' anything else.
std::vector<std::string> Picture(const Canvas& c) {
  std::vector<std::string> rows;
  for (int y = 0; y < c.Height(); ++y) {
    std::string row;
    for (int x = 0; x < c.Width(); ++x) {
      const Xrgb p = c.Pixel(x, y);
      row += p == kPaper          ? '.'
             : p == kInk          ? '#'
             : p == kBevel.face   ? 'f'
             : p == kBevel.light  ? 'l'
             : p == kBevel.shadow ? 's'
             : p == kBevel.dark   ? 'd'
                                  : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

struct Drawn {
  const char* what;
  double scale;
  Point origin;
  std::function<void(Painter&)> paint;
  std::vector<std::string> expected;  // its size is the canvas's
};

// Lines start at the scaled edge of their row or column and are a pen thick (2 at 1.5, where a
// design pixel's cell is 1 or 2 wide); the dotted frame puts every other pen square from its
// corner, so at 1.5 the far edge's dots fall where the count does; a bevel's dark edge takes
// the light edge's far ends and its shadow stops a pen short of them; a bitmap, already at its
// device size, is copied to the scaled corner.
TEST(PainterOperations, CoverExactlyTheirPixels) {
  const Drawn cases[] = {
      {"lines",
       1.5,
       {1, 1},
       [](Painter& p) {
         p.HorizontalLine(1, 5, 1, kInk);
         p.VerticalLine(1, 2, 5, kInk);
         p.HorizontalLine(5, 1, 6, kInk);  // backwards: nothing
       },
       {"............", "............", "............", "...######...", "...######...",
        "...##.......", "...##.......", "...##.......", "...##.......", "............"}},
      {"dotted frame",
       1.0,
       {1, 1},
       [](Painter& p) {
         p.DottedFrame({0, 0, 7, 5}, kInk);
       },
       {".........", ".#.#.#.#.", ".........", ".#.....#.", ".........", ".#.#.#.#.", "........."}},
      {"dotted frame",
       1.5,
       {0, 0},
       [](Painter& p) {
         p.DottedFrame({0, 0, 7, 5}, kInk);
       },
       {"##..##..###.", "##..##..###.", "............", "............", "##.......##.",
        "##.......##.", "##..##..##..", "##..##..##..", "............"}},
      {"bevel",
       1.0,
       {1, 1},
       [](Painter& p) {
         p.Bevel({0, 0, 6, 5}, kBevel);
       },
       {"........", ".llllld.", ".lfffsd.", ".lfffsd.", ".lssssd.", ".dddddd.", "........"}},
      {"bevel",
       2.0,
       {0, 0},
       [](Painter& p) {
         p.Bevel({0, 0, 5, 5}, kBevel);
       },
       {"lllllllldd.", "lllllllldd.", "llffffssdd.", "llffffssdd.", "llffffssdd.", "llffffssdd.",
        "llssssssdd.", "llssssssdd.", "dddddddddd.", "dddddddddd.", "..........."}},
      {"bitmap",
       1.5,
       {1, 1},
       [](Painter& p) {
         p.DrawBitmap({1, 0}, Bitmap{3, 2, std::vector<Xrgb>(6, kInk)});
       },
       {"........", "........", "...###..", "...###..", "........"}},
  };
  for (const Drawn& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(c.scale));
    Canvas canvas(static_cast<int>(c.expected[0].size()), static_cast<int>(c.expected.size()),
                  kPaper);
    Painter painter(canvas, c.scale);
    painter.SetOrigin(c.origin);
    c.paint(painter);
    EXPECT_EQ(Picture(canvas), c.expected);
  }
}

// Whatever the clip cuts away stays as it was, what it leaves is painted as without it, and a
// clip beside the shape leaves the whole canvas alone, for every operation at every scale.
TEST(PainterOperations, PaintOnlyWithinTheClip) {
  vcl::TFont font;
  font.height = 8;
  const Bitmap block{5, 4, std::vector<Xrgb>(20, kInk)};
  struct Operation {
    const char* what;
    std::function<void(Painter&)> paint;
  };
  const Operation operations[] = {
      {"fill",
       [](Painter& p) {
         p.FillRect({2, 1, 9, 6}, kInk);
       }},
      {"horizontal line", [](Painter& p) { p.HorizontalLine(2, 11, 3, kInk); }},
      {"vertical line", [](Painter& p) { p.VerticalLine(4, 1, 8, kInk); }},
      {"frame",
       [](Painter& p) {
         p.FrameRect({2, 1, 9, 6}, kInk);
       }},
      {"dashed frame",
       [](Painter& p) {
         p.DashedFrame({2, 1, 9, 6}, kInk, 3, 2);
       }},
      {"dotted frame",
       [](Painter& p) {
         p.DottedFrame({2, 1, 9, 6}, kInk);
       }},
      {"bevel",
       [](Painter& p) {
         p.Bevel({2, 1, 9, 6}, kBevel);
       }},
      {"text",
       [&font](Painter& p) {
         p.DrawText({2, 1}, font, "Měď");
       }},
      {"bitmap",
       [&block](Painter& p) {
         p.DrawBitmap({2, 1}, block);
       }},
  };
  for (double s : kScales) {
    // Through the middle of every shape; and above and left of all of them.
    const Rect through{vcl::ScaleEdge(5, s), vcl::ScaleEdge(3, s), vcl::ScaleEdge(4, s), 5};
    const Rect beside{0, 0, vcl::ScaleEdge(3, s), vcl::ScaleEdge(2, s)};
    for (const Operation& op : operations) {
      SCOPED_TRACE(std::string(op.what) + " at " + std::to_string(s));
      const auto paint = [&](const Rect* clip) {
        Canvas canvas(60, 40, kPaper);
        if (clip != nullptr) canvas.SetClip(*clip);
        Painter painter(canvas, s);
        painter.SetOrigin({1, 1});
        op.paint(painter);
        return canvas;
      };
      const Canvas whole = paint(nullptr);
      const Canvas cut = paint(&through);
      const Canvas untouched = paint(&beside);
      int painted = 0;
      int wrong = 0;
      for (int y = 0; y < whole.Height(); ++y) {
        for (int x = 0; x < whole.Width(); ++x) {
          painted += whole.Pixel(x, y) != kPaper;
          const Xrgb expected = through.Contains({x, y}) ? whole.Pixel(x, y) : kPaper;
          wrong += cut.Pixel(x, y) != expected;
          wrong += untouched.Pixel(x, y) != kPaper;
        }
      }
      EXPECT_GT(painted, 0);
      EXPECT_EQ(wrong, 0);
    }
  }
}

// The painter's origin is a design point, so text lands where the canvas would put it at the
// scaled corner, in the scaled font, the clip cutting it the same way.
TEST(PainterText, FollowsThePainterOriginAndTheClip) {
  vcl::TFont font;
  font.name = "Arial Narrow";
  font.height = 19;
  for (double s : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(s);
    const Rect clip{vcl::ScaleEdge(20, s), vcl::ScaleEdge(30, s), vcl::ScaleEdge(25, s), 8};
    Canvas direct(120 * 2, 50 * 2, kPaper);
    direct.SetClip(clip);
    vcl::DrawText(direct, {vcl::ScaleEdge(13, s), vcl::ScaleEdge(24, s)}, vcl::ScaledFont(font, s),
                  "Hliník");
    Canvas shifted(120 * 2, 50 * 2, kPaper);
    shifted.SetClip(clip);
    Painter painter(shifted, s);
    painter.SetOrigin({10, 20});
    painter.DrawText({3, 4}, font, "Hliník");
    EXPECT_EQ(Picture(direct), Picture(shifted));
    int ink = 0;
    for (int y = 0; y < direct.Height(); ++y) {
      for (int x = 0; x < direct.Width(); ++x) ink += direct.Pixel(x, y) != kPaper;
    }
    EXPECT_GT(ink, 0);
  }
}

}  // namespace
