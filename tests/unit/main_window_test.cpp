// The main window built from its stored description, painted into a canvas and driven with
// synthetic input: no display involved.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "main_window_fixture.h"
#include "model/expansion.h"
#include "model/readout_text.h"
#include "ui/main.h"
#include "vcl/application.h"
#include "vcl/font.h"
#include "vcl/timer_queue.h"

namespace {

using tarvelio::kMaterials;
using vcl::Canvas;
using vcl::Key;
using vcl::MouseButton;
using vcl::Xrgb;

constexpr Xrgb kWindow = kWindowColour;
constexpr Xrgb kBlack{0x000000};

class MainWindow : public MainWindowFixture {
 protected:
  TShape* Overview(int row) const {
    TShape* const bars[] = {form.aFe, form.aCu, form.aZn, form.aPb, form.aCuZn, form.aAl};
    return bars[row];
  }
  TShape* Detail(int row) const {
    TShape* const bars[] = {form.bFe, form.bCu, form.bZn, form.bPb, form.bCuZn, form.bAl};
    return bars[row];
  }
  TLabel* Length(int row) const {
    TLabel* const labels[] = {form.lFe, form.lCu, form.lZn, form.lPb, form.lCuZn, form.lAl};
    return labels[row];
  }
  TLabel* Elongation(int row) const {
    TLabel* const labels[] = {form.DlFe, form.DlCu, form.DlZn, form.DlPb, form.DlCuZn, form.DlAl};
    return labels[row];
  }

  // Everything the slider drives must agree with the model at the slider's position.
  void ExpectRowsMatchModel() {
    const int t = form.teplota->Position();
    for (int row = 0; row < 6; ++row) {
      SCOPED_TRACE(std::string(kMaterials[row].key) + " at " + std::to_string(t));
      const tarvelio::RodState rod = tarvelio::ComputeRod(kMaterials[row], t);
      EXPECT_EQ(Overview(row)->Width(), rod.overviewWidth);
      EXPECT_EQ(Detail(row)->Width(), rod.detailWidth);
      EXPECT_EQ(Length(row)->Caption(), tarvelio::FormatMillimetres(rod.length));
      EXPECT_EQ(Elongation(row)->Caption(), tarvelio::FormatMillimetres(rod.elongation));
    }
    EXPECT_EQ(form.teplota_udaj->Caption(), tarvelio::FormatTemperature(t));
  }
};

TEST_F(MainWindow, StartsWithTheLiteralCaptionsAndTheWindowColour) {
  EXPECT_EQ(form.Color(), vcl::TColor{0xEFF7F7});
  EXPECT_TRUE(form.DoubleBuffered);
  EXPECT_EQ(form.ClientWidth(), 800);
  EXPECT_EQ(form.ClientHeight(), 600);
  EXPECT_EQ(form.teplota->Position(), 20);
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(Length(row)->Caption(), "1000,000 mm");
    EXPECT_EQ(Elongation(row)->Caption(), "0,000 mm");
  }
  EXPECT_EQ(form.teplota_udaj->Caption(), "20 °C");
  EXPECT_EQ(form.ActiveControl(), nullptr);
  form.SetFocus();
  EXPECT_EQ(form.ActiveControl(), form.teplota);  // the only control that takes the keyboard
}

TEST_F(MainWindow, BarsEndBesideTheirReferenceMarksAtTwentyDegrees) {
  const Canvas c = Paint();
  EXPECT_EQ(c.Pixel(5, 5), kWindow);
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE(kMaterials[row].key);
    const int mid = RowTops()[row] + 15;
    const Xrgb fill = vcl::ToXrgb(vcl::TColor{kMaterials[row].barColor});
    EXPECT_EQ(c.Pixel(55, mid), kWindow);
    EXPECT_EQ(c.Pixel(56, mid), kBlack);  // outline on the bar's own first column
    EXPECT_EQ(c.Pixel(200, RowTops()[row] + 1), fill);
    EXPECT_EQ(c.Pixel(254, mid), fill);
    EXPECT_EQ(c.Pixel(255, mid), kBlack);  // last column
    EXPECT_EQ(c.Pixel(256, mid), kBlack);  // the reference line, drawn over everything here
    EXPECT_EQ(c.Pixel(257, mid), kWindow);
    EXPECT_EQ(c.Pixel(410, mid), fill);
    EXPECT_EQ(c.Pixel(411, mid), kBlack);
    EXPECT_EQ(c.Pixel(412, mid), kBlack);  // the solid mark at 1000
    EXPECT_EQ(c.Pixel(413, mid), kWindow);
    EXPECT_EQ(c.Pixel(200, RowTops()[row] + 29), kBlack);  // bottom outline, height 30
    EXPECT_EQ(c.Pixel(200, RowTops()[row] + 30), kWindow);
  }
}

TEST_F(MainWindow, KeysMoveTheSliderAndEveryRowFollows) {
  form.SetFocus();
  const struct {
    Key key;
    int repeat;
    int position;
  } steps[] = {
      {Key::Right, 1, 21},    {Key::Left, 2, 19},    {Key::Up, 1, 18},      {Key::Down, 3, 21},
      {Key::PageDown, 1, 22}, {Key::PageUp, 2, 20},  {Key::End, 1, 350},    {Key::Right, 1, 350},
      {Key::Home, 1, -50},    {Key::Left, 1, -50},   {Key::Right, 20, -30}, {Key::Right, 25, -5},
      {Key::End, 1, 350},     {Key::Left, 130, 220},
  };
  for (const auto& step : steps) {
    for (int i = 0; i < step.repeat; ++i) Press(step.key);
    ASSERT_EQ(form.teplota->Position(), step.position);
    ExpectRowsMatchModel();
  }
}

TEST_F(MainWindow, BarWidthsAtTheEndsOfTheRangeArePainted) {
  form.SetFocus();
  const struct {
    Key key;
    int overview[6];
    const char* temperature;
  } ends[] = {
      {Key::Home, {195, 194, 190, 197, 193, 191}, "-50 °C"},
      {Key::End, {219, 228, 244, 209, 231, 239}, "350 °C"},
  };
  for (const auto& end : ends) {
    Press(end.key);
    const Canvas c = Paint();
    EXPECT_EQ(form.teplota_udaj->Caption(), end.temperature);
    for (int row = 0; row < 6; ++row) {
      const int last = 56 + end.overview[row] - 1;
      const int mid = RowTops()[row] + 15;
      EXPECT_EQ(c.Pixel(last, mid), kBlack) << kMaterials[row].key;
      EXPECT_NE(c.Pixel(last + 1, mid), vcl::ToXrgb(vcl::TColor{kMaterials[row].barColor}));
      const int detailLast = 312 + Detail(row)->Width() - 1;
      EXPECT_EQ(c.Pixel(detailLast, RowTops()[row] + 1), kBlack) << kMaterials[row].key;
    }
  }
}

TEST_F(MainWindow, ARepeatedReportChangesNothing) {
  form.SetFocus();
  Press(Key::End);
  const Canvas before = Paint();
  int changes = 0;
  const vcl::TNotifyEvent original = form.teplota->OnChange;
  form.teplota->OnChange = [&](vcl::TObject* sender) {
    ++changes;
    original(sender);
  };
  form.KeyUp(Key::End);  // the end of a key press reports the same position again
  form.teplotaChange(form.teplota);
  EXPECT_EQ(changes, 1);
  const Canvas after = Paint();
  EXPECT_TRUE(std::equal(before.Data(), before.Data() + 800 * 600, after.Data()));
  ExpectRowsMatchModel();
}

TEST_F(MainWindow, DraggingTheThumbFollowsThePointerEvenOutsideTheWindow) {
  const vcl::Rect thumb = form.teplota->ThumbRect();
  const vcl::Point grab{48 + thumb.left + thumb.width / 2, 464 + 10};
  form.MouseDown(MouseButton::Left, grab);
  form.MouseMove({grab.x + 122, grab.y + 40});  // 488 px of travel for 400 degrees
  EXPECT_EQ(form.teplota->Position(), 120);
  ExpectRowsMatchModel();
  form.MouseMove({2000, -300});
  EXPECT_EQ(form.teplota->Position(), 350);
  form.MouseMove({-2000, 700});
  EXPECT_EQ(form.teplota->Position(), -50);
  form.MouseUp(MouseButton::Left, {-2000, 700});
  form.MouseMove({grab.x + 200, grab.y});  // released: no longer follows
  EXPECT_EQ(form.teplota->Position(), -50);
  ExpectRowsMatchModel();
}

TEST_F(MainWindow, PressingTheChannelPagesTowardThePointerWhileHeld) {
  const int x = 48 + 8 + (60 + 50) * 488 / 400;  // the channel where 60 °C lies
  form.MouseDown(MouseButton::Left, {x, 475});
  EXPECT_EQ(form.teplota->Position(), 21);  // one page at once
  for (int i = 1; i <= 100; ++i) vcl::Application->RunDueTimers(Later(1000 + 100 * i));
  // Then it repeats, and stops as soon as the thumb lies under the pointer.
  const vcl::Rect thumb = form.teplota->ThumbRect();
  EXPECT_TRUE(thumb.Contains({x - 48, 10}));
  EXPECT_EQ(thumb.left + thumb.width - 1, x - 48);  // the page before did not reach it
  const int reached = form.teplota->Position();
  form.MouseUp(MouseButton::Left, {x, 475});
  ExpectRowsMatchModel();

  form.MouseDown(MouseButton::Left, {48 + 10, 475});
  form.MouseUp(MouseButton::Left, {48 + 10, 475});  // released at once: one page only
  vcl::Application->RunDueTimers(Later(5000));
  EXPECT_EQ(form.teplota->Position(), reached - 1);
}

TEST_F(MainWindow, TheWheelMovesOneDegreeANotch) {
  form.SetFocus();
  form.MouseWheel(-3);
  EXPECT_EQ(form.teplota->Position(), 23);
  form.MouseWheel(1);
  EXPECT_EQ(form.teplota->Position(), 22);
  ExpectRowsMatchModel();
}

// The marks at 20, 0 and 100 degrees hang under the channel in the very column the thumb's
// centre takes at that temperature, in window-text black, and stay inside the slider.
TEST_F(MainWindow, TickMarksSitUnderTheThumbCentresAtTwentyZeroAndHundred) {
  EXPECT_EQ(form.teplota->Ticks(), (std::vector<int>{20, 0, 100}));
  constexpr int kTop = 464, kBottom = 464 + 25;  // the slider's rows
  // Where the thumb's centre is, read from the painted thumb at each temperature.
  std::vector<int> centres;
  for (int t : {20, 0, 100}) {
    form.teplota->SetPosition(t);
    const Canvas c = Paint();
    int first = -1, last = -1;
    for (int x = 48; x < 48 + 505; ++x) {
      if (c.Pixel(x, kTop + 17) == kWindow) continue;  // below the channel, inside the thumb
      if (first < 0) first = x;
      last = x;
    }
    ASSERT_EQ(last - first + 1, vcl::TTrackBar::kThumbWidth) << t << " °C";
    centres.push_back((first + last) / 2);
  }
  EXPECT_EQ(centres, (std::vector<int>{141, 117, 239}));

  form.teplota->SetPosition(350);  // the thumb out of the way
  const Canvas c = Paint();
  for (int y = kTop + 14; y < kBottom + 3; ++y) {
    std::vector<int> marked;
    for (int x = 40; x < 560; ++x) {
      if (c.Pixel(x, y) == kBlack) marked.push_back(x);
    }
    const bool tickRow = y >= kTop + 22 && y < kBottom - 1;
    EXPECT_EQ(marked, tickRow ? (std::vector<int>{117, 141, 239}) : std::vector<int>{})
        << "row " << y;
  }
}

TEST_F(MainWindow, TheSliderShowsItsHintAfterThePointerRests) {
  form.PointerAt(vcl::Point{300, 476});
  EXPECT_EQ(form.HoverControl(), form.teplota);
  EXPECT_EQ(form.CurrentCursor(), vcl::TCursor::crHandPoint);
  EXPECT_FALSE(form.ShownTooltip());
  vcl::Application->RunDueTimers(vcl::TApplication::Clock::now() + std::chrono::milliseconds(600));
  ASSERT_TRUE(form.ShownTooltip());
  EXPECT_EQ(form.ShownTooltip()->text, "Zvolte požadovanou teplotu");
  const Canvas c = Paint();
  const vcl::Rect box = form.ShownTooltip()->bounds;
  EXPECT_EQ(c.Pixel(box.left + 1, box.top + 1), vcl::ToXrgb(vcl::clInfoBk));
  form.PointerAt(std::nullopt);
  EXPECT_FALSE(form.ShownTooltip());
  EXPECT_EQ(form.CurrentCursor(), vcl::TCursor::crDefault);
}

TEST_F(MainWindow, CloseRequestEndsTheProcessWithStatusZero) {
  EXPECT_EXIT(form.Close(), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(form.Image1->Click(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// Every character of every readout has a glyph of its own in the readout's font over the whole
// range, whatever separator the user's locale or the platform gives: one the embedded font
// lacks (Pashto's U+066B under ps_AF) would be a missing-glyph box in all twelve, so the readouts
// write a comma there instead. CTest runs this suite under several locales as well
// (tests/CMakeLists.txt); "" is the locale's own separator.
TEST(UserDecimalSeparator, EveryReadoutCharacterHasAGlyph) {
  const struct {
    std::string told;
    const char* written;  // nullptr: the locale's, where it has a glyph
  } cases[] = {
      {"", nullptr}, {",", ","}, {".", "."}, {"\u00B7", "\u00B7"}, {"\u066B", ","},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("told " + testing::PrintToString(c.told) + " under LC_ALL=" +
                 testing::PrintToString(std::getenv("LC_ALL") ? std::getenv("LC_ALL") : ""));
    tarvelio::UseDecimalSeparator(c.told);
    TForm1 form;
    form.Create();
    TLabel* const readouts[] = {form.lFe,  form.lCu,  form.lZn,  form.lPb,  form.lCuZn,  form.lAl,
                                form.DlFe, form.DlCu, form.DlZn, form.DlPb, form.DlCuZn, form.DlAl};
    for (const int t : {-50, -1, 21, 350}) {
      form.teplota->MoveByUser(t);
      for (const TLabel* readout : readouts) {
        SCOPED_TRACE(readout->Name + " at " + std::to_string(t));
        EXPECT_TRUE(vcl::HasGlyphs(readout->Font, readout->Caption())) << readout->Caption();
        if (c.written != nullptr) {
          EXPECT_NE(readout->Caption().find(c.written), std::string::npos) << readout->Caption();
        }
      }
    }
  }
  tarvelio::UseDecimalSeparator("");
}

}  // namespace
