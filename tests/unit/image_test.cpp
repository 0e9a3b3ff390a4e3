// The picture a TImage shows at a scale, and the version of its picture that drawing it there
// starts from.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "solid_bmp.h"
#include "vcl/canvas.h"
#include "vcl/image.h"
#include "vcl/painter.h"
#include "vcl/resample.h"

namespace {

using vcl::Bitmap;
using vcl::Canvas;
using vcl::Painter;
using vcl::Rect;
using vcl::Xrgb;

constexpr Xrgb kPaper{0xFFFFFF};
constexpr double kScales[] = {1.0, 1.25, 1.5, 1.8, 2.0, 3.0};

// The image shows whichever picture it holds now, at every scale: swapped in and back, or loaded
// anew into the same field at the same size.
TEST(ImagePicture, ShowsThePictureItHoldsNowAtEveryScale) {
  constexpr Xrgb kRed{0xFF0000};
  constexpr Xrgb kBlue{0x0000FF};
  constexpr Xrgb kGreen{0x00FF00};
  const auto red = SolidBmp(4, 3, kRed);
  const auto blue = SolidBmp(4, 3, kBlue);
  const auto green = SolidBmp(4, 3, kGreen);
  vcl::TPicture redPicture;
  redPicture.LoadFromBytes(red);
  vcl::TPicture bluePicture;
  bluePicture.LoadFromBytes(blue);
  for (double s : kScales) {
    vcl::TImage image;
    image.SetBounds({0, 0, 4, 3});
    struct Step {
      const char* what;
      std::function<void()> act;
      Xrgb shown;
    };
    const Step steps[] = {
        {"red", [&] { image.SetPicture(redPicture); }, kRed},
        {"blue", [&] { image.SetPicture(bluePicture); }, kBlue},
        {"red again", [&] { image.SetPicture(redPicture); }, kRed},
        {"green loaded into it", [&] { image.Picture.LoadFromBytes(green); }, kGreen},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.what) + " at " + std::to_string(s));
      step.act();
      Canvas canvas(16, 12, kPaper);
      Painter painter(canvas, s);
      image.Paint(painter);
      const Rect shown = painter.Map(Rect{0, 0, 4, 3});
      int wrong = 0;
      for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
          wrong += canvas.Pixel(x, y) != (shown.Contains({x, y}) ? step.shown : kPaper);
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// The version for the scale, or the next smaller one when it is missing or does not decode.
TEST(ImagePicture, ScaledComesFromTheVersionForTheScale) {
  const auto once = SolidBmp(4, 3, Xrgb{0xFF0000});
  const auto thrice = SolidBmp(12, 9, Xrgb{0x00FF00});
  const std::vector<std::uint8_t> broken = {'B', 'M', 0, 0};
  vcl::TPicture picture;
  picture.LoadFromBytes(once);
  picture.SetLargerVersions(broken, thrice);
  struct Case {
    double scale;
    Xrgb from;
  };
  for (const Case& c : {Case{0.8, 0xFF0000}, Case{1.5, 0xFF0000}, Case{2.0, 0xFF0000},
                        Case{2.5, 0x00FF00}, Case{3.0, 0x00FF00}}) {
    SCOPED_TRACE(c.scale);
    const Bitmap scaled =
        picture.Scaled(vcl::ScaleEdge(4, c.scale), vcl::ScaleEdge(3, c.scale), c.scale);
    EXPECT_EQ(scaled.width, vcl::ScaleEdge(4, c.scale));
    EXPECT_EQ(scaled.pixels, std::vector<Xrgb>(scaled.pixels.size(), c.from));
  }
  EXPECT_EQ(picture.Graphic().pixels, std::vector<Xrgb>(12, Xrgb{0xFF0000}));
}

}  // namespace
