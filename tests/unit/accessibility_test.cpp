// The main window as assistive technology is told of it, and the actions that come back: no
// display involved.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "application_fixture.h"
#include "model/expansion.h"
#include "model/readout_text.h"
#include "vcl/platform/platform.h"

namespace {

using vcl::Key;
using vcl::Point;
using vcl::platform::AccessibilityDescription;
using vcl::platform::AccessibleItem;
using vcl::platform::Event;
using vcl::platform::EventType;
using Action = vcl::platform::Event::Action;
using Role = vcl::platform::AccessibleItem::Role;

// The readouts in Czech whatever the machine's locale, so the texts can be written out.
struct CzechSeparator {
  CzechSeparator() { tarvelio::UseDecimalSeparator(","); }
  ~CzechSeparator() { tarvelio::UseDecimalSeparator(""); }
};

// The separator is a base before the fixture: the readouts take theirs when the forms are made.
class Accessibility : private CzechSeparator, public ApplicationFixture {
 protected:
  void Act(const std::string& target, Action action, int value = 0) {
    Event event;
    event.type = EventType::AccessibleAction;
    event.target = target;
    event.action = action;
    event.value = value;
    Send(event);
  }
  const AccessibilityDescription& Described() {
    app.UpdateAccessibility();
    return app.Accessibility();
  }
  Point Thumb() const {
    const vcl::Rect thumb = Form1->teplota->ThumbRect();
    return OnScreen({Form1->teplota->Left() + thumb.left + thumb.width / 2,
                     Form1->teplota->Top() + thumb.top + thumb.height / 2});
  }
};

const std::string kAtStart =
    "20 °C: železo 1000,000 mm, měď 1000,000 mm, zinek 1000,000 mm, litina 1000,000 mm, "
    "mosaz 1000,000 mm, hliník 1000,000 mm";

TEST_F(Accessibility, DescribesTheWindowsControlsInTheKeyboardsOrder) {
  const AccessibilityDescription& described = Described();
  const struct {
    const char* id;
    Role role;
    const char* name;
    const char* valueText;
    int min, max, value;
  } expected[] = {
      {"teplota", Role::Slider, "Teplota tyče", "20 °C", -50, 350, 20},
      {"Image21", Role::Button, "Komentář", "", 0, 0, 0},
      {"Image22", Role::Button, "Zastavit komentář", "", 0, 0, 0},
      {"Image1", Role::Button, "Zavřít", "", 0, 0, 0},
  };
  ASSERT_EQ(described.items.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].id);
    const AccessibleItem& item = described.items[i];
    EXPECT_EQ(item.id, expected[i].id);
    EXPECT_EQ(item.role, expected[i].role);
    EXPECT_EQ(item.name, expected[i].name);
    EXPECT_EQ(item.valueText, expected[i].valueText);
    EXPECT_EQ(item.min, expected[i].min);
    EXPECT_EQ(item.max, expected[i].max);
    EXPECT_EQ(item.value, expected[i].value);
  }
  EXPECT_EQ(described.liveText, kAtStart);
  EXPECT_EQ(described.summary.rfind("Tepelná roztažnost šesti tyčí", 0), 0u) << described.summary;
  EXPECT_FALSE(app.UpdateAccessibility());  // nothing changed: nothing to publish again
}

TEST_F(Accessibility, ANewValueMovesTheSliderAsTheUserWouldAndIsAnnounced) {
  Act("teplota", Action::SetValue, 350);
  EXPECT_EQ(Form1->teplota->Position(), 350);
  EXPECT_EQ(Form1->teplota_udaj->Caption(), "350 °C");  // OnChange ran
  EXPECT_EQ(Form1->aZn->Width(), tarvelio::ComputeRod(tarvelio::kMaterials[2], 350).overviewWidth);
  const AccessibilityDescription& described = Described();
  EXPECT_EQ(described.items[0].value, 350);
  EXPECT_EQ(described.items[0].valueText, "350 °C");
  EXPECT_EQ(described.liveText,
            "350 °C: železo 1003,960 mm, měď 1005,610 mm, zinek 1008,910 mm, litina 1001,980 mm, "
            "mosaz 1006,270 mm, hliník 1007,920 mm");

  Act("teplota", Action::SetValue, 1000);  // out of range: the end, as the slider clamps
  EXPECT_EQ(Form1->teplota->Position(), 350);
  Act("teplota", Action::SetValue, -51);
  EXPECT_EQ(Described().items[0].valueText, "-50 °C");
}

// The live region speaks once a change is over, not at every degree of a drag or a held key;
// the slider's own value follows every step.
TEST_F(Accessibility, TheLiveTextWaitsUntilAChangeSettles) {
  struct Gesture {
    const char* name;
    std::function<void()> begin, end;
  };
  const Gesture gestures[] = {
      {"drag",
       [&] {
         Send(EventType::MouseDown, Thumb());
         Move({Thumb().x + 60, Thumb().y});
         Move({Thumb().x + 40, Thumb().y});
       },
       [&] { Send(EventType::MouseUp, Thumb()); }},
      {"held key",
       [&] {
         for (int i = 0; i < 5; ++i) Send(EventType::KeyDown, {}, Key::Right);  // auto-repeat
       },
       [&] { Send(EventType::KeyUp, {}, Key::Right); }},
      {"press on the channel",
       [&] {
         const Point end = OnScreen(
             {Form1->teplota->Left() + Form1->teplota->Width() - 12, Form1->teplota->Top() + 12});
         Send(EventType::MouseDown, end);
         Move(end);
       },
       [&] {
         Send(EventType::MouseUp, OnScreen({Form1->teplota->Left() + Form1->teplota->Width() - 12,
                                            Form1->teplota->Top() + 12}));
       }},
  };
  Form1->SetFocus();
  for (const Gesture& gesture : gestures) {
    SCOPED_TRACE(gesture.name);
    const std::string before = Described().liveText;
    const int from = Form1->teplota->Position();
    gesture.begin();
    const AccessibilityDescription& during = Described();
    ASSERT_NE(during.items[0].value, from);
    EXPECT_EQ(during.items[0].valueText, Form1->teplota_udaj->Caption());
    EXPECT_EQ(during.liveText, before);
    gesture.end();
    const std::string after = Described().liveText;
    EXPECT_EQ(after.rfind(Form1->teplota_udaj->Caption() + ": železo ", 0), 0u) << after;
    EXPECT_NE(after, before);
  }
}

TEST_F(Accessibility, APressClicksTheButtonItNames) {
  std::map<std::string, int> clicks;
  for (TImage* button : {static_cast<TImage*>(Form1->Image21), static_cast<TImage*>(Form1->Image22),
                         Form1->Image1}) {
    button->OnClick = [&clicks, button](TObject*) { ++clicks[button->Name]; };
  }
  Act("Image21", Action::Press);
  Act("Image22", Action::Press);
  Act("Image22", Action::Press);
  Act("Image1", Action::Press);
  Act("Kom", Action::Press);      // a picture no one is told of
  Act("nothing", Action::Press);  // nor of what is not there
  EXPECT_EQ(clicks, (std::map<std::string, int>{{"Image1", 1}, {"Image21", 1}, {"Image22", 2}}));
}

// The canvas shows the slider's focus frame while the page's slider has the focus, and none
// while one of the buttons has it.
TEST_F(Accessibility, TheFocusCueFollowsTheFocusedItem) {
  vcl::TTrackBar* slider = Form1->teplota;
  Act("teplota", Action::Focus);
  EXPECT_TRUE(slider->ShowsFocusCue());
  Act("Image21", Action::Focus);
  EXPECT_FALSE(slider->Focused());
  Send(EventType::KeyDown, {}, Key::End);  // the slider no longer has the keyboard
  EXPECT_EQ(slider->Position(), 20);
  Act("", Action::Focus);  // the canvas itself: the keyboard goes back to the slider
  EXPECT_TRUE(slider->ShowsFocusCue());
  Act("teplota", Action::Focus);
  EXPECT_TRUE(slider->ShowsFocusCue());
}

// One control shows the focus cue, whichever of a press on the window and the page's focus
// moving to an item or to the canvas is heard first, or when the canvas's focus never comes.
TEST_F(Accessibility, OneControlShowsTheFocusCueWhateverTheOrder) {
  vcl::TTrackBar* slider = Form1->teplota;
  const std::vector<vcl::TControl*> controls = {slider, Form1->Image21, Form1->Image22,
                                                Form1->Image1};
  const auto cues = [&controls] {
    std::string shown;
    for (vcl::TControl* control : controls) {
      if (control->ShowsFocusCue()) shown += (shown.empty() ? "" : " ") + control->Name;
    }
    return shown;
  };
  const std::function<void()> pressSlider = [this] { Click(Thumb()); };
  const std::function<void()> pressStop = [this] {
    const vcl::TControl& stop = *Form1->Image22;
    Click(OnScreen({stop.Left() + stop.Width() / 2, stop.Top() + stop.Height() / 2}));
  };
  const std::function<void()> focusClose = [this] { Act("Image1", Action::Focus); };
  const std::function<void()> focusCanvas = [this] { Act("", Action::Focus); };
  const std::function<void()> home = [this] { Press(Key::Home); };
  const struct {
    const char* name;
    std::vector<std::function<void()>> steps;
    const char* shown;
    int position;  // Home reaches the slider once a press has been on the window
  } cases[] = {
      {"the close icon's item, a press on the slider, the canvas, Home",
       {focusClose, pressSlider, focusCanvas, home},
       "teplota",
       -50},
      {"the close icon's item, a press on the slider and no canvas, Home",
       {focusClose, pressSlider, home},
       "teplota",
       -50},
      {"the close icon's item, the canvas, a press on the slider",
       {focusClose, focusCanvas, pressSlider},
       "teplota",
       20},
      {"the close icon's item, a press on the stop, Home",
       {focusClose, pressStop, home},
       "teplota",
       -50},
      {"a press on the slider, then the close icon's item",
       {pressSlider, home, focusClose},
       "Image1",
       -50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Act("", Action::Focus);
    Act("teplota", Action::Focus);
    slider->SetPosition(20);
    for (const auto& step : c.steps) step();
    EXPECT_EQ(cues(), c.shown);
    EXPECT_EQ(slider->Position(), c.position);
  }
}

}  // namespace
