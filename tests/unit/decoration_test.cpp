// The fixed decoration of the main window and the commentary buttons, as painted.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "close_icon_pixels.h"
#include "main_window_fixture.h"
#include "model/material.h"

namespace {

using vcl::Canvas;
using vcl::Xrgb;

constexpr Xrgb kWindow = kWindowColour;
constexpr Xrgb kBlack{0x000000};

class Decoration : public MainWindowFixture {
 protected:
  Decoration() { form.SetFocus(); }
};

TEST_F(Decoration, CloseIconMatchesItsPixelTable) {
  EXPECT_EQ(form.Image1->BoundsRect(), (vcl::Rect{776, 8, 10, 10}));
  EXPECT_EQ(form.Image1->Cursor, vcl::TCursor::crHandPoint);
  const Canvas c = Paint();
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(c.Pixel(776 + x, 8 + y), CloseIconColour(kCloseIconRows[y][x]))
          << "at " << x << "," << y;
    }
  }
  EXPECT_EQ(c.Pixel(775, 8), kWindow);
  EXPECT_EQ(c.Pixel(786, 17), kWindow);
}

TEST_F(Decoration, TitlePictureKeepsItsNaturalSize) {
  const vcl::TControl* title = form.FindControl("Image2");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->BoundsRect(), (vcl::Rect{56, 16, 292, 25}));
  EXPECT_EQ(Paint().Pixel(56 + 291, 16 + 24), Xrgb{0xF6F6EE});  // its background blends in
}

TEST_F(Decoration, FrameAndReferenceLinesSitWhereTheyBelong) {
  const Canvas c = Paint();
  const int between = 135;  // between the Fe and Cu rows
  // The detail frame: 208 x 345 at (312, 80), outline only.
  EXPECT_EQ(c.Pixel(312, between), kBlack);
  EXPECT_EQ(c.Pixel(519, between), kBlack);
  EXPECT_EQ(c.Pixel(520, between), kWindow);
  EXPECT_EQ(c.Pixel(500, 80), kBlack);
  EXPECT_EQ(c.Pixel(500, 424), kBlack);
  EXPECT_EQ(c.Pixel(500, 425), kWindow);
  EXPECT_EQ(c.Pixel(500, 100), kWindow);  // no fill
  // The solid mark at 1000 runs the frame's height; the reference line from y 64 to 440.
  for (int y : {80, between, 424}) EXPECT_EQ(c.Pixel(412, y), kBlack) << y;
  EXPECT_EQ(c.Pixel(412, 425), kWindow);
  EXPECT_EQ(c.Pixel(256, 63), kWindow);
  for (int y : {64, between, 440}) EXPECT_EQ(c.Pixel(256, y), kBlack) << y;
  EXPECT_EQ(c.Pixel(256, 441), kWindow);
  EXPECT_EQ(c.Pixel(255, between), kWindow);
  EXPECT_EQ(c.Pixel(257, between), kWindow);
}

// Dashes of 18 pixels and gaps of 6 from the top of each mark; the gaps let the bars show.
TEST_F(Decoration, DashedMarksLieOverTheBars) {
  const auto dashOn = [](int y) { return (y - 80) % 24 < 18; };
  for (const int ends : {0, 1}) {
    Press(ends == 0 ? vcl::Key::Home : vcl::Key::End);
    const Canvas c = Paint();
    for (int x : {345, 379, 448, 484}) {
      for (int y = 80; y < 425; ++y) {
        const Xrgb p = c.Pixel(x, y);
        const bool barEdge = std::any_of(RowTops().begin(), RowTops().end(),
                                         [y](int top) { return y == top || y == top + 29; });
        if (dashOn(y)) {
          ASSERT_EQ(p, kBlack) << x << "," << y;
        } else if (!barEdge) {
          ASSERT_NE(p, kBlack) << x << "," << y;
        }
      }
      EXPECT_EQ(c.Pixel(x, 79), kWindow);
      EXPECT_EQ(c.Pixel(x, 425), kWindow);
    }
    // In a gap over the Fe bar its fill shows through.
    EXPECT_EQ(c.Pixel(345, 100), vcl::ToXrgb(vcl::TColor{tarvelio::kMaterials[0].barColor}));
  }
}

TEST_F(Decoration, DetailBarsCoverTheFrameEdgeAndNeverReachTheLastMark) {
  Press(vcl::Key::End);
  const Canvas c = Paint();
  for (int row = 0; row < 6; ++row) {
    const Xrgb fill = vcl::ToXrgb(vcl::TColor{tarvelio::kMaterials[row].barColor});
    EXPECT_EQ(c.Pixel(313, RowTops()[row] + 15), fill);
    EXPECT_EQ(c.Pixel(312, RowTops()[row] + 15), kBlack);
  }
  EXPECT_EQ(form.bZn->BoundsRect().Right() - 1, 477);  // zinc at 350 °C: the longest
  EXPECT_EQ(c.Pixel(483, RowTops()[2] + 15), kWindow);
}

TEST_F(Decoration, CommentaryButtonsTurnRedUnderThePointerAndBack) {
  const struct {
    TImage2* button;
    vcl::Point inside;
    int width;
  } buttons[] = {{form.Image21, {20, 570}, 94}, {form.Image22, {130, 570}, 25}};
  EXPECT_EQ(form.Image21->BoundsRect(), (vcl::Rect{16, 560, 94, 27}));
  EXPECT_EQ(form.Image22->BoundsRect(), (vcl::Rect{128, 560, 25, 27}));
  for (const auto& b : buttons) {
    const std::vector<Xrgb> idle = b.button->Picture.Graphic().pixels;
    form.PointerAt(b.inside);
    EXPECT_EQ(b.button->BoundsRect(), (vcl::Rect{b.button->Left(), 560, b.width, 26}));
    const vcl::Bitmap& hovered = b.button->Picture.Graphic();
    int reddish = 0;
    for (Xrgb p : hovered.pixels) reddish += ((p.value >> 16) & 0xFF) > ((p.value & 0xFF) + 80);
    EXPECT_GT(reddish, 20);
    form.PointerAt(vcl::Point{400, 300});
    EXPECT_EQ(b.button->BoundsRect(), (vcl::Rect{b.button->Left(), 560, b.width, 27}));
    EXPECT_EQ(b.button->Picture.Graphic().pixels, idle);
  }
  // The holders keep their own pictures and are never painted.
  EXPECT_FALSE(form.Kom->Visible());
  EXPECT_EQ(form.KomCer->Picture.Height(), 26);
  EXPECT_EQ(form.FindControl("KomNop"), form.KomNop);
}

}  // namespace
