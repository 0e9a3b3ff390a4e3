#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vcl/canvas.h"
#include "vcl/exception.h"
#include "vcl/font.h"

namespace vcl {
namespace {

constexpr Xrgb kPaper{0x00C0C8D0};

TFont Font(const char* name, int height, TColor color = clBlack) {
  TFont font;
  font.name = name;
  font.height = height;
  font.color = color;
  return font;
}

// Ink bounds of everything that differs from the paper, in raster coordinates.
struct Ink {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;  // inclusive
  bool Any() const { return right >= 0; }
};

Ink FindInk(const Canvas& canvas) {
  Ink ink;
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      if (canvas.Pixel(x, y) == kPaper) continue;
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

std::vector<Xrgb> Pixels(const Canvas& canvas) {
  return {canvas.Data(),
          canvas.Data() + static_cast<std::size_t>(canvas.Width()) * canvas.Height()};
}

struct SizeCase {
  const char* name;
  int height;
};
const SizeCase kSizes[] = {
    {"Arial Narrow", 21}, {"Arial Narrow", 13},  {"Arial Narrow", 19},
    {"Arial Narrow", 40}, {"MS Sans Serif", 11},
};

TEST(FontMetrics, SaneAtEverySizeTheProgramUses) {
  for (const SizeCase& c : kSizes) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.height));
    const TextExtent e = MeasureText(Font(c.name, c.height), "1000,000 mm");
    EXPECT_GE(e.ascent, c.height * 8 / 10);
    EXPECT_LE(e.ascent, c.height);
    EXPECT_GT(e.height, c.height);
    EXPECT_LE(e.height, c.height * 13 / 10);
    EXPECT_GT(e.width, c.height * 3);  // eleven characters
    EXPECT_LT(e.width, c.height * 7);
    // An empty caption still has the line's height, as a label sized to it needs.
    const TextExtent empty = MeasureText(Font(c.name, c.height), "");
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, e.height);
    EXPECT_EQ(empty.ascent, e.ascent);
  }
}

TEST(FontMetrics, NarrowAt21MatchesTheHintedFace) {
  const TextExtent e = MeasureText(Font("Arial Narrow", 21), "1000,000 mm");
  EXPECT_EQ(e.width, 108);
  EXPECT_EQ(e.ascent, 20);
  EXPECT_EQ(e.height, 25);  // ascender 20 + descender 5
}

TEST(FontMetrics, NameSelectsTheFace) {
  const auto width = [](const char* name) {
    return MeasureText(Font(name, 21), "Komentář 1000,000 mm").width;
  };
  EXPECT_LT(width("Arial Narrow"), width("MS Sans Serif"));
  EXPECT_EQ(width("arial narrow"), width("Arial Narrow"));
  EXPECT_EQ(width("Tahoma"), width("MS Sans Serif"));
  EXPECT_EQ(width(""), width("MS Sans Serif"));
}

TEST(FontMetrics, WidthsAddUpWithoutKerning) {
  // Pairs a kerning table would pull together.
  const std::pair<const char*, const char*> kPairs[] = {
      {"A", "V"}, {"T", "o"}, {"Y", "o"}, {"L", "T"}, {"ř", "°"}};
  for (const SizeCase& c : kSizes) {
    const TFont font = Font(c.name, c.height);
    for (const auto& [first, second] : kPairs) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.height) + " " + first + second);
      EXPECT_EQ(MeasureText(font, std::string(first) + second).width,
                MeasureText(font, first).width + MeasureText(font, second).width);
    }
  }
}

TEST(FontMetrics, OutOfRangeHeightIsReported) {
  Canvas canvas(10, 10, kPaper);
  for (int height : {0, -11, 100000}) {
    EXPECT_THROW(MeasureText(Font("Arial Narrow", height), "x"), Exception);
    EXPECT_THROW(DrawText(canvas, {0, 0}, Font("Arial Narrow", height), "x"), Exception);
  }
}

// Readouts and captions the program shows; their last glyphs do not overhang the advance.
TEST(FontDraw, InkStaysInsideTheMeasuredBox) {
  for (const SizeCase& c : kSizes) {
    for (const char* text : {"1000,000 mm", "-0,600 mm", "20 °C", "Mosaz"}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.height) + " " + text);
      const TFont font = Font(c.name, c.height);
      const TextExtent e = MeasureText(font, text);
      const Point at{7, 5};
      Canvas canvas(e.width + 20, e.height + 20, kPaper);
      DrawText(canvas, at, font, text);
      const Ink ink = FindInk(canvas);
      ASSERT_TRUE(ink.Any());
      EXPECT_GE(ink.left, at.x);
      EXPECT_GE(ink.top, at.y);
      EXPECT_LT(ink.right, at.x + e.width);
      EXPECT_LT(ink.bottom, at.y + e.height);
      // Letters stand on the baseline: the row just above it has ink, the text reaches
      // across most of its measured width.
      bool onBaseline = false;
      for (int x = 0; x < canvas.Width(); ++x) {
        onBaseline |= canvas.Pixel(x, at.y + e.ascent - 1) != kPaper;
      }
      EXPECT_TRUE(onBaseline);
      EXPECT_LE(ink.left - at.x, 3);
      EXPECT_GE(ink.right - at.x, e.width - 4);
    }
  }
}

TEST(FontDraw, MeasuredWidthIsWhereTheNextTextStarts) {
  for (const SizeCase& c : kSizes) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.height));
    const TFont font = Font(c.name, c.height);
    Canvas whole(300, 60, kPaper);
    Canvas pieces(300, 60, kPaper);
    DrawText(whole, {2, 3}, font, "Železo 20 °C");
    DrawText(pieces, {2, 3}, font, "Železo ");
    DrawText(pieces, {2 + MeasureText(font, "Železo ").width, 3}, font, "20 °C");
    EXPECT_EQ(Pixels(whole), Pixels(pieces));
  }
}

TEST(FontDraw, PaintsInTheFontColour) {
  const TColor red{0x0000FF};  // TColor keeps red in the low byte
  Canvas canvas(60, 30, Xrgb{0xFFFFFF});
  DrawText(canvas, {2, 2}, Font("Arial Narrow", 21, red), "Měď");
  bool solid = false;
  for (Xrgb p : Pixels(canvas)) {
    EXPECT_EQ(p.value >> 16, 0xFFu);  // red on white keeps full red everywhere
    solid |= p == Xrgb{0xFF0000};
  }
  EXPECT_TRUE(solid);
}

TEST(FontDraw, HintingSnapsHorizontalStrokesToWholeRows) {
  for (const SizeCase& c : kSizes) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.height));
    Canvas canvas(100, 60, kPaper);
    DrawText(canvas, {0, 0}, Font(c.name, c.height), "HEE");
    const Ink ink = FindInk(canvas);
    ASSERT_TRUE(ink.Any());
    // Unhinted outlines straddle rows and leave the top and bottom bars grey.
    for (int y : {ink.top, ink.bottom}) {
      int solid = 0;
      for (int x = 0; x < canvas.Width(); ++x) solid += canvas.Pixel(x, y) == ToXrgb(clBlack);
      EXPECT_GE(solid, c.height / 2) << "row " << y;
    }
  }
}

TEST(FontDraw, RespectsTheClip) {
  const TFont font = Font("Arial Narrow", 40);
  Canvas full(200, 60, kPaper);
  DrawText(full, {4, 4}, font, "1000,000 mm");
  const Rect clip{30, 10, 50, 20};
  Canvas clipped(200, 60, kPaper);
  clipped.SetClip(clip);
  DrawText(clipped, {4, 4}, font, "1000,000 mm");
  int inkInside = 0;
  for (int y = 0; y < full.Height(); ++y) {
    for (int x = 0; x < full.Width(); ++x) {
      const bool inside = clip.Contains({x, y});
      EXPECT_EQ(clipped.Pixel(x, y), inside ? full.Pixel(x, y) : kPaper) << x << "," << y;
      inkInside += inside && full.Pixel(x, y) != kPaper;
    }
  }
  EXPECT_GT(inkInside, 0);

  // Text entirely outside the raster or the clip leaves it alone.
  Canvas untouched(50, 30, kPaper);
  DrawText(untouched, {-500, -500}, font, "1000,000 mm");
  DrawText(untouched, {60, 0}, font, "1000,000 mm");
  untouched.SetClip({0, 0, 0, 0});
  DrawText(untouched, {0, 0}, font, "1000,000 mm");
  EXPECT_FALSE(FindInk(untouched).Any());
}

TEST(FontDraw, CzechAccentsAreDecodedAndInked) {
  struct AccentCase {
    const char* accented;
    const char* plain;
  };
  for (const SizeCase& c : kSizes) {
    for (const AccentCase& a : {AccentCase{"Ž", "Z"}, {"ě", "e"}, {"ř", "r"}, {"Í", "I"}}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.height) + " " + a.accented);
      const TFont font = Font(c.name, c.height);
      // One character each: bytes read as Latin-1 would make two glyphs and a wider text.
      EXPECT_EQ(MeasureText(font, a.accented).width, MeasureText(font, a.plain).width);
      Canvas accented(80, 80, kPaper);
      Canvas plain(80, 80, kPaper);
      DrawText(accented, {10, 10}, font, a.accented);
      DrawText(plain, {10, 10}, font, a.plain);
      ASSERT_TRUE(FindInk(plain).Any());
      EXPECT_LT(FindInk(accented).top, FindInk(plain).top);
    }
  }
}

// Every byte that is not part of a well-formed character shows one mark.
TEST(FontDraw, MalformedUtf8ShowsAMarkAndKeepsWhatFollows) {
  const TFont font = Font("MS Sans Serif", 11);
  const int z = MeasureText(font, "Z").width;
  const int mark = MeasureText(font, "\xFF").width;
  ASSERT_GT(mark, 0);
  struct BadCase {
    std::string bytes;
    int marks;
  };
  const BadCase kBad[] = {
      {"\x80", 1},              // stray continuation byte
      {"\xC5", 1},              // cut short before the next character
      {"\xE2\x82", 2},          // cut short by two
      {"\xC0\xAF", 2},          // overlong '/'
      {"\xED\xA0\x80", 3},      // surrogate
      {"\xF4\x90\x80\x80", 4},  // beyond U+10FFFF
  };
  for (const BadCase& b : kBad) {
    SCOPED_TRACE(testing::PrintToString(b.bytes));
    EXPECT_EQ(MeasureText(font, b.bytes).width, b.marks * mark);
    EXPECT_EQ(MeasureText(font, b.bytes + "Z").width, b.marks * mark + z);
    Canvas canvas(100, 20, kPaper);
    DrawText(canvas, {0, 0}, font, b.bytes + "Z");
    EXPECT_TRUE(FindInk(canvas).Any());
  }
  // A view that ends inside "Ž" must not read the byte beyond its end.
  const std::string_view cut = std::string_view("Ž").substr(0, 1);
  Canvas fromCut(20, 20, kPaper);
  Canvas fromMark(20, 20, kPaper);
  DrawText(fromCut, {0, 0}, font, cut);
  DrawText(fromMark, {0, 0}, font, "\xFF");
  EXPECT_EQ(Pixels(fromCut), Pixels(fromMark));
}

// A character the face lacks draws as its missing-glyph box, which measuring cannot tell from
// a glyph: what a caller checks before writing text it did not choose (a locale's separator).
TEST(FontGlyphs, TellsWhetherEveryCharacterHasAGlyphOfItsOwn) {
  const struct {
    const char* text;
    bool has;
  } cases[] = {
      {"", true},
      {"1000,012 mm", true},
      {"Železo, měď, hliník", true},
      {"\u00B7", true},          // middle dot: a separator a user can set on Windows
      {"1000\u066B012", false},  // Arabic decimal separator: not in Liberation 1.07
      {"\u0661", false},         // Arabic-Indic digit one
      {"ab\xFF", false},         // malformed: drawn as the replacement mark
  };
  for (const char* name : {"Arial Narrow", "MS Sans Serif"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + ": " + testing::PrintToString(std::string(c.text)));
      EXPECT_EQ(HasGlyphs(Font(name, 21), c.text), c.has);
    }
  }
}

}  // namespace
}  // namespace vcl
