// A press through the whole application, both forms on one screen: it belongs to the control
// that saw it until every button is up, wherever the releases land (the black area included),
// and it ends when the surface loses the keyboard or is hidden. Side buttons press nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "application_fixture.h"

namespace {

using vcl::MouseButton;
using vcl::Point;
using vcl::platform::Event;
using vcl::platform::EventType;

class Press : public ApplicationFixture {
 protected:
  Press() {
    for (vcl::TControl* c :
         {static_cast<vcl::TControl*>(Form1->Image1), static_cast<vcl::TControl*>(Form1->Image21),
          static_cast<vcl::TControl*>(Form1->Image22)}) {
      c->OnClick = [this, c](vcl::TObject*) { clicked = c; };
    }
  }

  using ApplicationFixture::Send;
  void Send(EventType type, Point at, MouseButton button) {
    Event event;
    event.type = type;
    event.position = at;
    event.button = button;
    Send(event);
  }
  void Click(Point at, MouseButton button = MouseButton::Left) {
    Send(EventType::MouseDown, at, button);
    Send(EventType::MouseUp, at, button);
  }
  // A finger, as the page reports it: no hover, a fingertip of `reach` surface pixels, and the
  // pointer gone once it lifts.
  void Finger(EventType type, Point at, int reach = 34) {
    Event event;
    event.type = type;
    event.position = at;
    event.pointer = vcl::PointerKind::Touch;
    event.reach = reach;
    Send(event);
  }
  void Tap(Point at, int reach = 34) {
    Finger(EventType::MouseDown, at, reach);
    Finger(EventType::MouseUp, at, reach);
    Finger(EventType::MouseLeave, at, reach);
  }
  Point ChannelRight() const { return OnScreen({500, 475}); }
  int Temperature() const { return Form1->teplota->Position(); }
  // Time passing: a paging press that outlived its button would go on moving the slider.
  void Wait(int ms) {
    now += std::chrono::milliseconds(ms);
    app.RunDueTimers(now);
  }

  vcl::TControl* clicked = nullptr;
  vcl::TApplication::Clock::time_point now = vcl::TApplication::Clock::now();
  const Point black{20, 20};
};

// How each ends the press that began on the slider's channel while the right button came and
// went: the left released over the black area, or the surface losing the keyboard or hidden
// before the release came.
TEST_F(Press, EndsWithItsButtonWhereverItIsReleasedOrWhenTheSurfaceIsLeft) {
  struct Case {
    const char* name;
    EventType ending;  // MouseUp: released over the black area
  };
  for (const Case& c :
       {Case{"released over the black area", EventType::MouseUp},
        Case{"focus lost", EventType::FocusLost}, Case{"hidden", EventType::Hidden}}) {
    SCOPED_TRACE(c.name);
    Form1->teplota->SetPosition(-50);
    Send(EventType::MouseDown, ChannelRight());
    EXPECT_GT(Temperature(), -50);
    Click(OnScreen({500, 475}), MouseButton::Right);
    Send(EventType::MouseMove, black);
    Send(c.ending, black);
    const int ended = Temperature();
    Wait(3000);
    EXPECT_EQ(Temperature(), ended) << "the slider pages on its own";
    if (c.ending != EventType::MouseUp) Send(EventType::MouseUp, black);  // arrives late
    clicked = nullptr;
    Click(OnScreen({28, 573}));
    EXPECT_EQ(clicked, Form1->Image21) << "the next click was swallowed";
  }
}

// A drag of the thumb ended by a release over the black area: the thumb no longer follows.
TEST_F(Press, ADragReleasedOverTheBlackAreaLetsGoOfTheThumb) {
  const vcl::Rect thumb = Form1->teplota->ThumbRect();
  const Point grab = OnScreen({48 + thumb.left + thumb.width / 2, 476});
  Send(EventType::MouseDown, grab);
  Send(EventType::MouseMove, {grab.x + 49, grab.y});
  EXPECT_EQ(Temperature(), 60);
  Click({grab.x + 49, grab.y}, MouseButton::Right);
  Send(EventType::MouseMove, black);
  Send(EventType::MouseUp, black);
  const int released = Temperature();
  Send(EventType::MouseMove, OnScreen({288, 300}));
  Send(EventType::MouseMove, OnScreen({488, 476}));
  EXPECT_EQ(Temperature(), released);
}

// Side buttons (8, 9 and beyond) neither click nor press: not the close icon, not the
// commentary, not the slider.
TEST_F(Press, SideButtonsPressNothing) {
  for (const Point at : {OnScreen({780, 12}), OnScreen({28, 573}), ChannelRight()}) {
    Click(at, MouseButton::Other);
    Wait(1000);
  }
  EXPECT_EQ(clicked, nullptr);
  EXPECT_EQ(Temperature(), 20);
  EXPECT_EQ(app.Server().Active(), Form1);
}

// A fingertip takes a small target anywhere within its reach around the target's centre; the
// mouse keeps the drawn size. The close icon is 10 px square at (776, 8); the thumb 11 px wide.
TEST_F(Press, AFingerTakesSmallTargetsWithinItsReach) {
  const Point nearClose = OnScreen({766, 26});  // 10 px left of and 13 px below the centre
  Click(nearClose);
  EXPECT_EQ(clicked, nullptr) << "the mouse hit the close icon outside its pixels";
  Tap(nearClose);
  EXPECT_EQ(clicked, Form1->Image1);

  // 12 px right of the thumb's centre: the mouse pages, a finger drags.
  const vcl::Rect thumb = Form1->teplota->ThumbRect();
  const Point beside = OnScreen({48 + thumb.left + thumb.width / 2 + 12, 476});
  Click(beside);
  EXPECT_EQ(Temperature(), 21) << "a press beside the thumb pages";
  Form1->teplota->SetPosition(20);
  Finger(EventType::MouseDown, beside);
  Finger(EventType::MouseMove, {beside.x + 49, beside.y});
  Finger(EventType::MouseUp, {beside.x + 49, beside.y});
  EXPECT_EQ(Temperature(), 60) << "the finger did not drag the thumb";
}

// A fingertip's edge is enough: a finger 10 px beside a button, on any side away from its
// neighbour, takes it (on a phone in portrait the stop button is 12 x 13 CSS px), and between two
// buttons closer together than a fingertip the nearer one takes the tap. Komentář is at
// (16, 560) 94 x 27, the stop button at (128, 560) 25 x 27, the close icon at (776, 8) 10 x 10.
TEST_F(Press, AFingerBesideAButtonTakesIt) {
  const struct {
    Point at;
    vcl::TControl* taken;
  } cases[] = {
      {{6, 570}, Form1->Image21},   {{60, 550}, Form1->Image21},  {{60, 596}, Form1->Image21},
      {{112, 573}, Form1->Image21}, {{126, 573}, Form1->Image22}, {{162, 573}, Form1->Image22},
      {{140, 550}, Form1->Image22}, {{140, 596}, Form1->Image22}, {{766, 12}, Form1->Image1},
      {{780, 27}, Form1->Image1},
  };
  for (const auto& c : cases) {
    clicked = nullptr;
    Tap(OnScreen(c.at));
    EXPECT_EQ(clicked, c.taken) << "a finger at " << c.at.x << ", " << c.at.y;
  }
}

// A finger leaves nothing hovered once it lifts (no button stays red) and never brings up a
// tooltip; the mouse resting on the slider does.
TEST_F(Press, AFingerLeavesNoHoverAndNoTooltip) {
  const Point onSlider = OnScreen({300, 476});
  Finger(EventType::MouseDown, OnScreen({28, 573}));
  Wait(1000);
  Finger(EventType::MouseUp, OnScreen({28, 573}));
  Finger(EventType::MouseLeave, OnScreen({28, 573}));
  EXPECT_EQ(clicked, Form1->Image21);
  EXPECT_EQ(Form1->HoverControl(), nullptr);
  Finger(EventType::MouseDown, onSlider);
  Finger(EventType::MouseMove, onSlider);
  Wait(1000);
  EXPECT_FALSE(Form1->ShownTooltip()) << "a tooltip under the finger";
  Finger(EventType::MouseUp, onSlider);
  Finger(EventType::MouseLeave, onSlider);
  Send(EventType::MouseMove, onSlider);
  Wait(1000);
  EXPECT_TRUE(Form1->ShownTooltip()) << "the mouse lost its tooltip";
}

// A press the system takes over (a finger's gesture) ends the paging it started, with no click.
TEST_F(Press, APressTakenOverEndsWithoutAClick) {
  Finger(EventType::MouseDown, ChannelRight());
  const int paged = Temperature();
  Finger(EventType::PressCancelled, ChannelRight());
  Wait(3000);
  EXPECT_EQ(Temperature(), paged);
  Finger(EventType::MouseDown, OnScreen({28, 573}));
  Finger(EventType::PressCancelled, OnScreen({28, 573}));
  EXPECT_EQ(clicked, nullptr);
}

// A seeded stream over the whole screen with all four kinds of button, releases anywhere, the
// surface losing the keyboard or hidden and shown again. With every button up, time never moves
// the slider, and a click on the commentary button always reaches it.
TEST_F(Press, RandomInputOverTheWholeScreenLeavesNoPressBehind) {
  std::mt19937 random(20261215);
  const auto pick = [&random](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  const MouseButton buttons[] = {MouseButton::Left, MouseButton::Middle, MouseButton::Right,
                                 MouseButton::Other};
  bool held[4] = {};
  const auto anyHeld = [&held] { return held[0] || held[1] || held[2]; };
  for (int event = 0; event < 20000; ++event) {
    const Point anywhere{pick(-20, 1044), pick(-20, 788)};
    const Point slider = OnScreen({pick(40, 560), pick(462, 490)});
    const int b = pick(0, 3);
    switch (pick(0, 7)) {
      case 0:
      case 1:
        Send(EventType::MouseMove, anywhere);
        break;
      case 2:
        if (!held[b]) Send(EventType::MouseDown, pick(0, 2) != 0 ? slider : anywhere, buttons[b]);
        held[b] = b != 3;
        break;
      case 3:
        Send(EventType::MouseUp, anywhere, buttons[b]);
        held[b] = false;
        break;
      case 4:
        // Lost to another program or minimised: the releases go elsewhere.
        Send(pick(0, 1) == 0 ? EventType::FocusLost : EventType::Hidden, anywhere);
        held[0] = held[1] = held[2] = false;
        if (pick(0, 1) == 0) Send(EventType::FocusGained, anywhere);
        break;
      case 5: {
        const int before = Temperature();
        Wait(pick(0, 700));
        if (!anyHeld()) {
          ASSERT_EQ(Temperature(), before) << "event " << event;
        }
        break;
      }
      default:
        if (anyHeld()) break;
        clicked = nullptr;
        Click(OnScreen({28, 573}));
        ASSERT_EQ(clicked, Form1->Image21) << "event " << event;
        break;
    }
  }
}

}  // namespace
