// How the main window answers the mouse and the keyboard beyond the slider's own arithmetic:
// presses with more than one button, the focus frame, and the hover buttons' lowest row.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "ui/main.h"
#include "vcl/application.h"
#include "vcl/timer_queue.h"

namespace {

using vcl::Key;
using vcl::MouseButton;
using vcl::Point;

class PointerAndKeys : public MainWindowFixture {
 protected:
  PointerAndKeys() { form.SetFocus(); }
};

// Client x of the channel where a temperature lies (the thumb's centre there).
int ChannelX(int celsius) {
  return 48 + 8 + ((celsius + 50) * 488 + 200) / 400;
}

// Whatever other buttons do during a press, the press ends when its own button comes up: no
// repeat is left ticking and the thumb no longer follows the pointer.
TEST_F(PointerAndKeys, APressEndsOnItsOwnButtonWhateverOtherButtonsDo) {
  struct Step {
    bool down;
    MouseButton button;
  };
  const Point channel{ChannelX(200), 475};  // well right of the thumb: pages while held
  const Point thumb{ChannelX(20), 475};
  const struct {
    const char* name;
    Point at;
    std::vector<Step> steps;
  } cases[] = {
      {"right clicked during a channel press",
       channel,
       {{true, MouseButton::Left},
        {true, MouseButton::Right},
        {false, MouseButton::Right},
        {false, MouseButton::Left}}},
      {"middle clicked during a drag",
       thumb,
       {{true, MouseButton::Left},
        {true, MouseButton::Middle},
        {false, MouseButton::Middle},
        {false, MouseButton::Left}}},
      {"right held before and released during a channel press",
       channel,
       {{true, MouseButton::Right},
        {true, MouseButton::Left},
        {false, MouseButton::Right},
        {false, MouseButton::Left}}},
      {"left released while right is still held",
       channel,
       {{true, MouseButton::Left}, {true, MouseButton::Right}, {false, MouseButton::Left}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form.teplota->SetPosition(20);
    for (const Step& step : c.steps) {
      if (step.down) {
        form.MouseDown(step.button, c.at);
      } else {
        form.MouseUp(step.button, c.at);
      }
    }
    const int released = form.teplota->Position();
    EXPECT_FALSE(vcl::Timers().NextDue()) << "a repeat outlived the press";
    vcl::Application->RunDueTimers(Later(5000));
    form.MouseMove({c.at.x + 150, c.at.y});
    EXPECT_EQ(form.teplota->Position(), released);
    // The next press on the channel pages one step, as a fresh press does, and nothing more.
    form.MouseUp(MouseButton::Right, c.at);  // the button still held in the last case
    form.MouseDown(MouseButton::Left, {ChannelX(-50), 475});
    form.MouseUp(MouseButton::Left, {ChannelX(-50), 475});
    EXPECT_EQ(form.teplota->Position(), released - 1);
  }
}

// The slider hidden in the middle of a press loses the mouse and ends the press with it.
TEST_F(PointerAndKeys, ASliderHiddenDuringAPressStopsPaging) {
  form.MouseDown(MouseButton::Left, {ChannelX(200), 475});
  ASSERT_TRUE(vcl::Timers().NextDue());
  form.teplota->SetVisible(false);
  EXPECT_FALSE(vcl::Timers().NextDue());
  form.teplota->SetVisible(true);
  form.MouseUp(MouseButton::Left, {ChannelX(200), 475});  // its press is over: nothing happens
  EXPECT_EQ(form.teplota->Position(), 21);
}

// The dotted frame sits on the slider's outermost pixels, every other one.
bool FocusFrameShown(const vcl::Canvas& c) {
  int dots = 0;
  for (int x = 48; x < 48 + 505; x += 2) {
    dots += c.Pixel(x, 464) == vcl::Xrgb{0x000000};
    dots += c.Pixel(x, 464 + 24) == vcl::Xrgb{0x000000};
  }
  for (int y = 464; y < 464 + 25; y += 2) {
    dots += c.Pixel(48, y) == vcl::Xrgb{0x000000};
    dots += c.Pixel(48 + 504, y) == vcl::Xrgb{0x000000};
  }
  EXPECT_TRUE(dots == 0 || dots == 2 * 253 + 2 * 13) << dots << " dots: a broken frame";
  return dots > 0;
}

TEST_F(PointerAndKeys, NoFocusFrameUntilTheKeyboardMovesTheSlider) {
  ASSERT_EQ(form.ActiveControl(), form.teplota);
  // Only the mouse, and keys that do nothing on the slider (a modifier alone, F4 without Alt).
  form.MouseDown(MouseButton::Left, {ChannelX(200), 475});
  form.MouseUp(MouseButton::Left, {ChannelX(200), 475});
  const Point thumb{ChannelX(form.teplota->Position()), 475};
  form.MouseDown(MouseButton::Left, thumb);
  form.MouseMove({thumb.x + 40, thumb.y});
  form.MouseUp(MouseButton::Left, {thumb.x + 40, thumb.y});
  form.MouseWheel(2);
  form.PointerAt(Point{300, 476});
  for (Key key : {Key::Other, Key::F4}) {
    form.KeyDown(key, false);
    form.KeyUp(key);
  }
  EXPECT_FALSE(FocusFrameShown(Paint()));

  const struct {
    const char* name;
    Key key;
  } firsts[] = {
      {"Right", Key::Right}, {"Home", Key::Home}, {"Page Down", Key::PageDown}, {"Tab", Key::Tab}};
  for (const auto& first : firsts) {
    SCOPED_TRACE(first.name);
    TForm1 fresh;
    fresh.Create();
    fresh.SetFocus();
    vcl::Canvas canvas(800, 600);
    fresh.PaintChanged(canvas);
    EXPECT_FALSE(FocusFrameShown(canvas));
    fresh.KeyDown(first.key, false);
    fresh.PaintChanged(canvas);  // the frame is part of what changed
    EXPECT_TRUE(FocusFrameShown(canvas));
    // Once shown it stays, through mouse use too.
    fresh.MouseDown(MouseButton::Left, {ChannelX(-50), 475});
    fresh.MouseUp(MouseButton::Left, {ChannelX(-50), 475});
    fresh.PaintChanged(canvas);
    EXPECT_TRUE(FocusFrameShown(canvas));
  }
}

// The hovered pictures are a row shorter than the idle ones. A pointer on a button's lowest
// row keeps it red, takes its click and shows the hand, and each pass still gives exactly one
// enter and one leave.
TEST_F(PointerAndKeys, ButtonsStaySteadyOnTheirLowestRow) {
  struct Button {
    TImage2* image;
    int left;
    int width;
    std::string log;
    int clicks = 0;
  };
  Button buttons[] = {{form.Image21, 16, 94, "", 0}, {form.Image22, 128, 25, "", 0}};
  for (Button& b : buttons) {
    const vcl::TNotifyEvent enter = b.image->OnMouseEnter;
    const vcl::TNotifyEvent leave = b.image->OnMouseLeave;
    b.image->OnMouseEnter = [&b, enter](vcl::TObject* s) {
      b.log += "enter ";
      enter(s);
    };
    b.image->OnMouseLeave = [&b, leave](vcl::TObject* s) {
      b.log += "leave ";
      leave(s);
    };
    b.image->OnClick = [&b](vcl::TObject*) { ++b.clicks; };
  }

  constexpr int kLowestRow = 560 + 26;
  for (int x = 0; x < 170; ++x) {
    form.PointerAt(Point{x, kLowestRow});
    for (const Button& b : buttons) {
      const bool over = x >= b.left && x < b.left + b.width;
      ASSERT_EQ(b.image->Height(), over ? 26 : 27) << "x " << x;
      ASSERT_EQ(form.HoverControl() == b.image, over) << "x " << x;
    }
    if (x == 50 || x == 140) {
      EXPECT_EQ(form.CurrentCursor(), vcl::TCursor::crHandPoint) << "x " << x;
      form.MouseDown(MouseButton::Left, {x, kLowestRow});
      form.MouseUp(MouseButton::Left, {x, kLowestRow});
    }
  }
  // Down through the row and out below: the same one enter and one leave.
  for (int y : {570, kLowestRow, kLowestRow, kLowestRow + 1}) form.PointerAt(Point{60, y});
  EXPECT_EQ(form.Image21->Height(), 27);
  for (const Button& b : buttons) EXPECT_EQ(b.clicks, 1);
  EXPECT_EQ(buttons[0].log, "enter leave enter leave ");
  EXPECT_EQ(buttons[1].log, "enter leave ");
}

}  // namespace
