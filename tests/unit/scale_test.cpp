// The main window shown at other scales: what is drawn (bars, outlines, marks, text, pictures),
// how the pointer maps back onto the controls, and how the zoom keys step the scale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/pozadi.h"
#include "application_fixture.h"
#include "main_window_fixture.h"
#include "model/expansion.h"
#include "ui/main.h"
#include "vcl/application.h"
#include "vcl/painter.h"
#include "vcl/picture_decoders.h"
#include "vcl/resample.h"
#include "vcl/resources.h"

namespace {

using tarvelio::kMaterials;
using vcl::Bitmap;
using vcl::Canvas;
using vcl::Key;
using vcl::Point;
using vcl::Rect;
using vcl::ScaleEdge;
using vcl::Xrgb;
using vcl::platform::Event;
using vcl::platform::EventType;

constexpr Xrgb kWindow = kWindowColour;
constexpr Xrgb kBlack{0x000000};

Canvas PaintAt(TForm1& form, double scale) {
  form.SetScale(scale);
  Canvas canvas(form.ScaledWidth(), form.ScaledHeight());
  form.PaintTo(canvas);
  return canvas;
}

// Each bar starts and ends at its scaled edges with an outline a pen thick inside them, and the
// marks at 1000 mm are drawn over the bars, at every listed temperature.
TEST(ScaledMainWindow, BarsOutlinesAndMarksScaleEdgeByEdge) {
  for (double s : {1.5, 2.0}) {
    for (int t : {-50, 20, 350}) {
      TForm1 form;
      form.Create();
      form.teplota->SetPosition(t);
      form.teplotaChange(nullptr);
      const Canvas c = PaintAt(form, s);
      const int pen = vcl::PenWidth(s);
      ASSERT_EQ(c.Width(), ScaleEdge(800, s));
      for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(std::string(kMaterials[row].key) + " at " + std::to_string(t) + " °C, scale " +
                     std::to_string(s));
        const tarvelio::RodState rod = tarvelio::ComputeRod(kMaterials[row], t);
        const Xrgb fill = vcl::ToXrgb(vcl::TColor{kMaterials[row].barColor});
        const int mid = ScaleEdge(RowTops()[row] + 15, s);
        struct Bar {
          int left, width, mark;
        };
        for (const Bar bar : {Bar{56, rod.overviewWidth, 256}, Bar{312, rod.detailWidth, 412}}) {
          const int left = ScaleEdge(bar.left, s);
          const int right = ScaleEdge(bar.left + bar.width, s);
          const int mark = ScaleEdge(bar.mark, s);
          EXPECT_EQ(c.Pixel(left - 1, mid), kWindow);
          for (int i = 0; i < pen; ++i) {
            EXPECT_EQ(c.Pixel(left + i, mid), kBlack) << "left outline";
            EXPECT_EQ(c.Pixel(right - 1 - i, mid), kBlack) << "right outline";
            EXPECT_EQ(c.Pixel(mark + i, mid), kBlack) << "mark over the bar";
          }
          EXPECT_EQ(c.Pixel(left + pen, mid), fill);
          if (right - pen - 1 != mark + pen - 1) {
            EXPECT_EQ(c.Pixel(right - pen - 1, mid), fill);
          }
          // After the bar: the window, or the mark the bar ends at, or the bar going on.
          if (right < mark) {
            EXPECT_EQ(c.Pixel(right, mid), kWindow);
          } else if (right == mark) {
            EXPECT_EQ(c.Pixel(mark + pen, mid), kWindow);
          } else {
            EXPECT_EQ(c.Pixel(mark + pen, mid), fill);
            EXPECT_EQ(c.Pixel(right, mid), kWindow);
          }
          // The top outline is a pen thick too.
          const int top = ScaleEdge(RowTops()[row], s);
          const int x = left + 3 * pen;
          EXPECT_EQ(c.Pixel(x, top - 1), kWindow);
          for (int i = 0; i < pen; ++i) EXPECT_EQ(c.Pixel(x, top + i), kBlack) << "top outline";
          EXPECT_EQ(c.Pixel(x, top + pen), fill);
        }
      }
    }
  }
}

// Text is rendered at the scaled size, not enlarged: capitals of the 21-pixel face are about
// 15 pixels tall at scale 1 and 15 s at s, with solid (hinted) top and bottom rows.
TEST(ScaledMainWindow, TextIsRenderedAtTheScaledSize) {
  for (double s : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(s);
    Canvas canvas(200, 120, Xrgb{0xFFFFFF});
    vcl::Painter painter(canvas, s);
    vcl::TFont font;
    font.name = "Arial Narrow";
    font.height = 21;
    painter.DrawText({2, 2}, font, "HEE");
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < canvas.Height(); ++y) {
      for (int x = 0; x < canvas.Width(); ++x) {
        if ((canvas.Pixel(x, y).value & 0xFF) < 0x80) {
          if (top < 0) top = y;
          bottom = y;
        }
      }
    }
    ASSERT_GE(top, 0);
    EXPECT_NEAR(bottom - top + 1, 15 * s, 1.0);
  }
}

TEST(Resample, EachPixelIsTheAverageOfTheAreaItCovers) {
  const auto row = [](std::vector<Xrgb> pixels) {
    return Bitmap{static_cast<int>(pixels.size()), 1, std::move(pixels)};
  };
  struct Case {
    const char* what;
    Bitmap source;
    int width;
    std::vector<Xrgb> expected;
  };
  const Case cases[] = {
      {"same size: untouched",
       row({Xrgb{0x102030}, Xrgb{0xFFFFFF}, Xrgb{0x000001}}),
       3,
       {Xrgb{0x102030}, Xrgb{0xFFFFFF}, Xrgb{0x000001}}},
      {"halved: pairs averaged",
       row({Xrgb{0x000000}, Xrgb{0x646464}, Xrgb{0xC8C8C8}, Xrgb{0xFFFFFF}}),
       2,
       {Xrgb{0x323232}, Xrgb{0xE4E4E4}}},
      {"3 to 2: the middle pixel split",
       row({Xrgb{0x000000}, Xrgb{0xFFFFFF}, Xrgb{0x000000}}),
       2,
       {Xrgb{0x555555}, Xrgb{0x555555}}},
      {"doubled: each pixel twice",
       row({Xrgb{0x0000FF}, Xrgb{0xFF0000}}),
       4,
       {Xrgb{0x0000FF}, Xrgb{0x0000FF}, Xrgb{0xFF0000}, Xrgb{0xFF0000}}},
      {"3 to 4: edges shared",
       row({Xrgb{0x000000}, Xrgb{0xC0C0C0}, Xrgb{0x000000}}),
       4,
       {Xrgb{0x000000}, Xrgb{0x808080}, Xrgb{0x808080}, Xrgb{0x000000}}},
  };
  for (const Case& c : cases) {
    const Bitmap out = vcl::ResampleAreaAverage(c.source, c.width, 1);
    ASSERT_EQ(out.width, c.width) << c.what;
    EXPECT_EQ(out.pixels, c.expected) << c.what;
  }
  // Vertically as horizontally, and a constant picture stays constant at any size.
  const Bitmap column{1, 3, {Xrgb{0x000000}, Xrgb{0xFFFFFF}, Xrgb{0x000000}}};
  EXPECT_EQ(vcl::ResampleAreaAverage(column, 1, 2).pixels,
            (std::vector<Xrgb>{Xrgb{0x555555}, Xrgb{0x555555}}));
  const Bitmap flat{5, 3, std::vector<Xrgb>(15, Xrgb{0x7B7B73})};
  const Bitmap grown = vcl::ResampleAreaAverage(flat, 13, 7);
  EXPECT_EQ(grown.pixels, std::vector<Xrgb>(13 * 7, Xrgb{0x7B7B73}));
  EXPECT_TRUE(vcl::ResampleAreaAverage(flat, 0, 4).Empty());
}

Bitmap Region(const Canvas& c, const Rect& r) {
  Bitmap b{r.width, r.height, {}};
  for (int y = r.top; y < r.Bottom(); ++y) {
    for (int x = r.left; x < r.Right(); ++x) b.pixels.push_back(c.Pixel(x, y));
  }
  return b;
}

// The close icon comes from the smallest stored version at or above the scale, resampled to
// its exact scaled size; at 1 it is the stored picture itself.
TEST(ScaledMainWindow, PicturesComeFromTheVersionForTheScale) {
  const Bitmap once = vcl::DecodePicture(vcl::FindResource("zavrit.bmp"));
  const Bitmap twice = vcl::DecodePicture(vcl::FindResource("zavrit@2x.bmp"));
  const Bitmap thrice = vcl::DecodePicture(vcl::FindResource("zavrit@3x.bmp"));
  ASSERT_EQ(twice.width, 20);
  ASSERT_EQ(thrice.width, 30);
  struct Case {
    double scale;
    const Bitmap& from;
  };
  for (const Case& c : {Case{1.0, once}, Case{0.8, once}, Case{1.5, twice}, Case{2.0, twice},
                        Case{2.5, thrice}, Case{3.5, thrice}}) {
    SCOPED_TRACE(c.scale);
    TForm1 form;
    form.Create();
    const Canvas canvas = PaintAt(form, c.scale);
    const Rect icon = form.ToScaled(form.Image1->BoundsRect());
    const Bitmap expected = vcl::ResampleAreaAverage(c.from, icon.width, icon.height);
    EXPECT_EQ(Region(canvas, icon).pixels, expected.pixels);
  }
}

// Under the pointer a commentary button shows its red picture, one design row shorter than the
// grey one: at scale 2 that is two rows, where the window colour shows.
TEST(ScaledMainWindow, AHoveredButtonKeepsItsShorterPictureScaled) {
  TForm1 form;
  form.Create();
  PaintAt(form, 2.0);
  EXPECT_EQ(form.ToScaled(form.Image21->BoundsRect()), (Rect{32, 1120, 188, 54}));
  form.PointerAt(Point{16 + 47, 560 + 10});
  const Canvas hovered = PaintAt(form, 2.0);
  const Rect red = form.ToScaled(form.Image21->BoundsRect());
  ASSERT_EQ(red, (Rect{32, 1120, 188, 52}));
  const Bitmap expected = vcl::ResampleAreaAverage(
      vcl::DecodePicture(vcl::FindResource("komcer@2x.jpg")), red.width, red.height);
  EXPECT_EQ(Region(hovered, red).pixels, expected.pixels);
  for (int x = red.left; x < red.Right(); ++x) {
    EXPECT_EQ(hovered.Pixel(x, 1172), kWindow) << x;
    EXPECT_EQ(hovered.Pixel(x, 1173), kWindow) << x;
  }
}

// Both forms on one screen through the application, as in the program: a 1080p screen on a
// desktop that asks for 125 %.
class ScaledScreen : public ApplicationFixture {
 protected:
  ScaledScreen() : ApplicationFixture(ScreenSize{1920, 1080}, 1.25) {}
};

// Every screen pixel on a line through both commentary buttons and the close icon hovers
// exactly the control whose scaled rectangle holds it, and each leave comes before the next
// enter.
TEST_F(ScaledScreen, PointerMapsBackOntoTheControlsItIsDrawnOver) {
  ASSERT_EQ(app.Server().WindowScale(), 1.25);
  const Rect main = MainOnScreen();
  EXPECT_EQ(main, (Rect{460, 165, 1000, 750}));
  std::vector<std::string> heard;
  for (TImage2* button : {Form1->Image21, Form1->Image22}) {
    const auto enter = button->OnMouseEnter;
    const auto leave = button->OnMouseLeave;
    button->OnMouseEnter = [&heard, enter, button](vcl::TObject* sender) {
      heard.push_back("enter " + button->Name);
      enter(sender);
    };
    button->OnMouseLeave = [&heard, leave, button](vcl::TObject* sender) {
      heard.push_back("leave " + button->Name);
      leave(sender);
    };
  }
  const int y = main.top + ScaleEdge(570, 1.25);
  std::vector<std::string> expected;
  const vcl::TControl* previous = nullptr;
  for (int x = main.left - 3; x < main.left + ScaleEdge(260, 1.25); ++x) {
    Move({x, y});
    const vcl::TControl* want = nullptr;
    for (vcl::TControl* button : {Form1->Image21, Form1->Image22}) {
      if (Form1->ToScaled(button->BoundsRect()).Contains({x - main.left, y - main.top})) {
        want = button;
      }
    }
    ASSERT_EQ(Form1->HoverControl(), want) << "screen x " << x;
    if (want != previous) {
      if (previous != nullptr) expected.push_back("leave " + previous->Name);
      if (want != nullptr) expected.push_back("enter " + want->Name);
      previous = want;
    }
  }
  EXPECT_EQ(heard, expected);
  ASSERT_EQ(expected.size(), 4u);  // both buttons crossed

  // The close icon's last scaled column and row still hit it; one past them does not.
  const Rect icon = Form1->ToScaled(Form1->Image1->BoundsRect()).Translated(main.left, main.top);
  Move({icon.Right() - 1, icon.Bottom() - 1});
  EXPECT_EQ(Form1->HoverControl(), Form1->Image1);
  Move({icon.Right(), icon.Bottom() - 1});
  EXPECT_EQ(Form1->HoverControl(), nullptr);
}

// A drag at a fractional scale: the thumb follows the pointer mapped back, in whole degrees.
TEST_F(ScaledScreen, ASliderDragFollowsThePointerMappedBack) {
  const Rect main = MainOnScreen();
  const Rect thumb =
      Form1->teplota->ThumbRect().Translated(Form1->teplota->Left(), Form1->teplota->Top());
  const Rect shown = Form1->ToScaled(thumb).Translated(main.left, main.top);
  Event e;
  e.type = EventType::MouseDown;
  e.position = {shown.left + shown.width / 2, shown.top + shown.height / 2};
  Send(e);
  for (int celsius : {100, 350, -50, 0}) {
    const int x = Form1->teplota->Left() + Form1->teplota->ThumbRectAt(celsius).left + 5;
    e.type = EventType::MouseMove;
    e.position = {main.left + ScaleEdge(x, 1.25), e.position.y};
    Send(e);
    EXPECT_EQ(Form1->teplota->Position(), celsius);
  }
  e.type = EventType::MouseUp;
  Send(e);
  EXPECT_EQ(Form1->teplota->Position(), 0);
}

// The zoom keys step the scale and do nothing else: the slider never hears them.
TEST_F(ScaledScreen, ZoomKeysStepTheScaleWithinWhatFits) {
  Form1->SetFocus();
  int changes = 0;
  Form1->teplota->OnChange = [&changes](vcl::TObject*) { ++changes; };
  struct Step {
    const char* what;
    Key key;
    bool ctrl;
    int wheel;  // instead of a key when not 0
    double scale;
  };
  const Step steps[] = {
      {"Ctrl+plus", Key::Plus, true, 0, 1.5},
      {"Ctrl+=", Key::Equals, true, 0, 1.75},
      {"Ctrl+plus: the screen filled", Key::Plus, true, 0, 1.8},
      {"Ctrl+plus: nothing fits above", Key::Plus, true, 0, 1.8},
      {"Ctrl+minus", Key::Minus, true, 0, 1.75},
      {"Ctrl+0: the default", Key::Zero, true, 0, 1.25},
      {"Ctrl+minus", Key::Minus, true, 0, 1.0},
      {"Ctrl+minus: the smallest step", Key::Minus, true, 0, 1.0},
      {"Ctrl+wheel away", Key::Other, true, 1, 1.25},
      {"Ctrl+wheel toward", Key::Other, true, -1, 1.0},
      {"F11: fill", Key::F11, false, 0, 1.8},
      {"F11: back to the default", Key::F11, false, 0, 1.25},
      {"plus without Ctrl", Key::Plus, false, 0, 1.25},
  };
  for (const Step& step : steps) {
    if (step.wheel != 0) {
      Wheel(step.wheel, step.ctrl);
    } else {
      Press(step.key, step.ctrl);
    }
    EXPECT_DOUBLE_EQ(app.Server().WindowScale(), step.scale) << step.what;
    EXPECT_DOUBLE_EQ(Form1->Scale(), step.scale) << step.what;
    const Rect main = MainOnScreen();
    EXPECT_EQ(main.width, ScaleEdge(800, step.scale)) << step.what;
    EXPECT_EQ(main.left, (1920 - main.width) / 2) << step.what;  // centred
    EXPECT_EQ(main.top, (1080 - main.height) / 2) << step.what;
  }
  EXPECT_EQ(Form1->teplota->Position(), 20);
  EXPECT_EQ(changes, 0);
  // The slider's own wheel is unchanged.
  Wheel(1, false);
  EXPECT_EQ(Form1->teplota->Position(), 19);
}

// A chosen zoom stays while it fits; a smaller screen makes the window fit, and the default
// follows the screen.
TEST_F(ScaledScreen, AChosenZoomIsKeptWhileItFits) {
  Press(Key::Plus, true);
  ASSERT_DOUBLE_EQ(app.Server().WindowScale(), 1.5);
  Resize(1280, 1024);
  EXPECT_DOUBLE_EQ(app.Server().WindowScale(), 1.5);
  Resize(1024, 768);
  EXPECT_DOUBLE_EQ(app.Server().WindowScale(), 1.28);
  EXPECT_EQ(MainOnScreen(), (Rect{0, 0, 1024, 768}));
  Press(Key::Zero, true);
  Resize(640, 480);
  EXPECT_DOUBLE_EQ(app.Server().WindowScale(), 0.8);
  EXPECT_EQ(MainOnScreen(), (Rect{0, 0, 640, 480}));
  Resize(1920, 1080);
  EXPECT_DOUBLE_EQ(app.Server().WindowScale(), 1.25);
}

// The window moved to a monitor of another DPI: the default follows it, never below 1, while
// a zoom the user chose stays.
TEST_F(ScaledScreen, ANewDesktopScaleMovesTheDefault) {
  const auto scaleTo = [this](double scale) {
    Event e;
    e.type = EventType::ScaleChanged;
    e.scale = scale;
    Send(e);
  };
  struct Step {
    const char* what;
    double desktop;
    double shown;
  };
  const Step steps[] = {
      {"150 %", 1.5, 1.5},
      {"100 %", 1.0, 1.0},
      {"below 100 %: kept at 1", 0.75, 1.0},
      {"200 %: as far as fits", 2.0, 1.8},
  };
  for (const Step& step : steps) {
    scaleTo(step.desktop);
    EXPECT_DOUBLE_EQ(app.Server().WindowScale(), step.shown) << step.what;
    EXPECT_DOUBLE_EQ(Form1->Scale(), step.shown) << step.what;
    const Rect main = MainOnScreen();
    EXPECT_EQ(main.width, ScaleEdge(800, step.shown)) << step.what;
    EXPECT_EQ(main.left, (1920 - main.width) / 2) << step.what;
  }
  scaleTo(1.25);
  Press(Key::Plus, true);
  ASSERT_DOUBLE_EQ(app.Server().WindowScale(), 1.5);
  scaleTo(1.0);
  EXPECT_DOUBLE_EQ(app.Server().WindowScale(), 1.5);
  Press(Key::Zero, true);  // back to the default: the new monitor's
  EXPECT_DOUBLE_EQ(app.Server().WindowScale(), 1.0);
}

}  // namespace
