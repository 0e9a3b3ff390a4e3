// The commentary's captions: reading the cues, breaking a cue into lines, and the band below the
// window as the application shows it while the sound plays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "application_fixture.h"
#include "vcl/caption_band.h"
#include "vcl/captions.h"
#include "vcl/exception.h"
#include "vcl/resources.h"
#include "vcl/scale.h"
#include "vcl/timer_queue.h"
#include "vcl/zoom.h"

namespace {

using vcl::Canvas;
using vcl::CaptionBand;
using vcl::Cue;
using vcl::Key;
using vcl::Rect;

// The cues the program itself carries, parsed anew at each call and returned by value. A bad line
// in them throws out of ReadCues and fails the test that asked.
std::vector<Cue> Commentary() {
  const auto bytes = vcl::FindResource("TITULKY1");
  return vcl::ReadCues({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

TEST(CaptionCues, ReadsTimesAndTextLineByLine) {
  // Tabs separate the two times from the text, so commas and spaces stay part of it. Either line
  // ending will do, the carriage return must not stay in the text, and the empty line gives no
  // cue.
  EXPECT_EQ(vcl::ReadCues("220\t4620\tPrvní věta.\r\n\n4970\t13490\tDruhá, delší věta.\n"),
            (std::vector<Cue>{{220, 4620, "První věta."}, {4970, 13490, "Druhá, delší věta."}}));
  EXPECT_TRUE(vcl::ReadCues("").empty());
}

// One bad line refuses the whole text, by an exception. Lines count from 1, and the number given
// is that of the line at fault: for an overlap the later cue, not the one it runs into.
TEST(CaptionCues, RefusesALineThatIsNotATimedCueAndNamesIt) {
  const struct {
    const char* text;
    int line;
  } kCases[] = {
      {"0\t100\t\n", 1},                  // no text
      {"0 100 slovo\n", 1},               // no tabs
      {"100\t50\tslovo\n", 1},            // ends before it starts
      {"100\t100\tslovo\n", 1},           // shown for no time
      {"0\t100\ta\n90\t200\tb\n", 2},     // overlaps the one before
      {"-5\t100\tslovo\n", 1},            // before the sound
      {"1e3\t2000\tslovo\n", 1},          // not whole milliseconds
      {"0\t99999999999\tslovo\n", 1},     // beyond any int
      {"0\t100\ta\n\n200\t100\tb\n", 3},  // empty lines still count
  };
  for (const auto& c : kCases) {
    try {
      vcl::ReadCues(c.text);
      // Reached only when nothing was thrown. It does not end the test, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const vcl::Exception& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr("řádku " + std::to_string(c.line))) << c.text;
    }
  }
}

// The end is exclusive: a cue from 100 to 200 shows at 199 and no longer at 200. Between cues and
// after the last there is none, which CueAt tells with a null pointer.
TEST(CaptionCues, ACueShowsFromItsStartUntilJustBeforeItsEnd) {
  const std::vector<Cue> cues{{100, 200, "a"}, {300, 400, "b"}};
  const struct {
    int ms;
    const char* shown;  // "-": none
  } kCases[] = {{0, "-"},   {99, "-"},  {100, "a"}, {199, "a"},   {200, "-"},
                {300, "b"}, {399, "b"}, {400, "-"}, {100000, "-"}};
  for (const auto& c : kCases) {
    const Cue* cue = vcl::CueAt(cues, c.ms);
    EXPECT_EQ(cue == nullptr ? std::string("-") : cue->text, c.shown) << c.ms;
  }
}

TEST(CaptionLines, ALongSentenceBreaksWhereItReadsBestWithinTheWidth) {
  const vcl::TFont font{"Arial", CaptionBand::kFontHeight, vcl::clWhite};
  // A text that fits the width stays one line.
  EXPECT_EQ(vcl::CaptionLines(font, "Krátká věta.", CaptionBand::kMaxLineWidth),
            std::vector<std::string>{"Krátká věta."});
  // Before the conjunction, though a break elsewhere would balance the lines better.
  EXPECT_EQ(vcl::CaptionLines(font,
                              "Prodloužení je tím větší, čím delší je tyč, čím větší je změna "
                              "teploty a čím větší je součinitel délkové roztažnosti materiálu.",
                              CaptionBand::kMaxLineWidth),
            (std::vector<std::string>{
                "Prodloužení je tím větší, čím delší je tyč, čím větší je změna teploty",
                "a čím větší je součinitel délkové roztažnosti materiálu."}));
  // After a comma where both halves fit.
  EXPECT_EQ(vcl::CaptionLines(font, "Když se tyč zahřeje, prodlouží se o kousek své délky.", 400),
            (std::vector<std::string>{"Když se tyč zahřeje,", "prodlouží se o kousek své délky."}));
  // Never after a one-letter word, though that would balance best.
  EXPECT_EQ(vcl::CaptionLines(font, "Kovová tyč se v teple prodlouží", 220),
            (std::vector<std::string>{"Kovová tyč se", "v teple prodlouží"}));
}

// The words the program carries must each fit the band: broken at 100 %, within the line's width
// there, and within the band's at every scale.
TEST(CaptionLines, EveryCueOfTheCommentaryFitsTwoLinesAtAnyScale) {
  const std::vector<Cue> cues = Commentary();
  ASSERT_FALSE(cues.empty());
  const vcl::TFont designFont{"Arial", CaptionBand::kFontHeight, vcl::clWhite};
  for (const Cue& cue : cues) {
    const std::vector<std::string> lines =
        vcl::CaptionLines(designFont, cue.text, CaptionBand::kMaxLineWidth);
    // The lines found at the design size are measured again at each scale below and not broken
    // anew, so a caption keeps its breaks whatever the scale.
    EXPECT_LE(lines.size(), 2U) << cue.text;
    for (const double scale : {0.75, 1.0, 1.25, 1.5, 1.8, 2.0, 3.0}) {
      const vcl::TFont font{"Arial", vcl::ScaleEdge(CaptionBand::kFontHeight, scale), vcl::clWhite};
      for (const std::string& line : lines) {
        // At 100 % a line has to keep to the width it was broken for. At other scales the font's
        // height is a rounded number and the text need not grow in exact proportion, so the limit
        // there is 760 design pixels taken to that scale.
        const int limit = vcl::ScaleEdge(scale == 1.0 ? CaptionBand::kMaxLineWidth : 760, scale);
        EXPECT_LE(vcl::MeasureText(font, line).width, limit) << scale << ": " << line;
      }
      // Measuring an empty text gives the height of one line; all the cue's lines together must
      // fit the band's height.
      EXPECT_LE(vcl::MeasureText(font, "").height * static_cast<int>(lines.size()),
                vcl::ScaleEdge(CaptionBand::kHeight, scale));
    }
  }
}

class CaptionedScreen : public ApplicationFixture {
 protected:
  explicit CaptionedScreen(ScreenSize screen = {1280, 1024}) : ApplicationFixture(screen) {
    app.Server().Captions().SetSoundClock([this] { return soundMs_; });
  }

  void SoundAt(std::optional<int> ms) {
    soundMs_ = ms;
    app.Server().Captions().SetSoundClock([this] { return soundMs_; });
  }

  // Pixels of the screen that differ from `before`, and whether all lie within `area`.
  static int Changed(const Canvas& now, const Canvas& before, const Rect& area, bool* outside) {
    // Both canvases must have the same size, as the loops go by `now` alone. A check that nothing
    // changed passes an empty area and looks only at the count.
    int changed = 0;
    *outside = false;
    for (int y = 0; y < now.Height(); ++y) {
      for (int x = 0; x < now.Width(); ++x) {
        if (now.Pixel(x, y) == before.Pixel(x, y)) continue;
        ++changed;
        if (!area.Contains({x, y})) *outside = true;
      }
    }
    return changed;
  }

  // A moment well inside a cue, away from both its ends: one from 220 to 4620 ms gives 2420. `cue`
  // counts from 0, and one that is not there throws.
  int Middle(std::size_t cue) const {
    // A copy, not a reference: the vector it comes from is gone at the end of this line.
    const Cue c = Commentary().at(cue);
    return (c.startMs + c.endMs) / 2;
  }

  // Milliseconds into the sound; empty while none plays.
  std::optional<int> soundMs_;
};

TEST_F(CaptionedScreen, TheKeyShowsTheSpokenCueBelowTheWindowAndNothingElseChanges) {
  const Canvas before = Screen();
  const Rect window = MainOnScreen();
  SoundAt(Middle(1));
  bool outside = true;
  EXPECT_EQ(Changed(Screen(), before, {}, &outside), 0) << "captions are off by default";

  Press(Key::C);
  ASSERT_TRUE(app.Server().Captions().On());
  EXPECT_EQ(MainOnScreen(), window) << "the black below held the band: nothing moves";
  const Rect band = app.Server().Captions().Bounds();
  EXPECT_EQ(band, (Rect{window.left, window.Bottom(), window.width, CaptionBand::kHeight}));
  const Canvas shown = Screen();
  EXPECT_GT(Changed(shown, before, band, &outside), 500);
  EXPECT_FALSE(outside) << "drawn beyond the band";

  SoundAt(Middle(2));
  EXPECT_GT(Changed(Screen(), shown, band, &outside), 500) << "the next sentence";
  SoundAt(std::nullopt);  // stopped, or at its end
  EXPECT_EQ(Changed(Screen(), before, {}, &outside), 0) << "the caption stayed";

  SoundAt(Middle(0));
  Press(Key::C);
  EXPECT_FALSE(app.Server().Captions().On());
  EXPECT_EQ(Changed(Screen(), before, {}, &outside), 0) << "a caption with the captions off";
}

TEST_F(CaptionedScreen, OnlyCAndShiftCSwitchAndThePageSwitchDoesToo) {
  const struct {
    bool ctrl;
    bool alt;
    bool switches;
  } kCases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : kCases) {
    vcl::platform::Event event;
    event.key = Key::C;
    event.ctrl = c.ctrl;
    event.alt = c.alt;
    event.type = vcl::platform::EventType::KeyDown;
    Send(event);
    event.type = vcl::platform::EventType::KeyUp;
    Send(event);
    EXPECT_EQ(app.Server().Captions().On(), c.switches) << c.ctrl << c.alt;
    app.Server().Captions().SetOn(false);
  }
  Send(vcl::platform::EventType::ToggleCaptions);
  EXPECT_TRUE(app.Server().Captions().On());
  app.UpdateAccessibility();
  EXPECT_TRUE(app.Accessibility().captions);
  Send(vcl::platform::EventType::ToggleCaptions);
  app.UpdateAccessibility();
  EXPECT_FALSE(app.Accessibility().captions);
}

// Woken exactly when the next cue is due, and not at all while no sound plays.
TEST_F(CaptionedScreen, TheNextCueIsDueWhenItsSentenceStarts) {
  Press(Key::C);
  EXPECT_FALSE(vcl::Timers().NextDue());
  const Cue first = Commentary().at(0);
  SoundAt(first.startMs - 100);
  const auto due = vcl::Timers().NextDue();
  ASSERT_TRUE(due);
  const auto wait =
      std::chrono::duration_cast<std::chrono::milliseconds>(*due - vcl::TApplication::Clock::now());
  EXPECT_NEAR(static_cast<double>(wait.count()), 100, 20);
  const Canvas silent = Screen();
  soundMs_ = first.startMs;
  app.RunDueTimers(*due);
  bool outside = true;
  EXPECT_GT(Changed(Screen(), silent, app.Server().Captions().Bounds(), &outside), 500);
  SoundAt(std::nullopt);
  EXPECT_FALSE(vcl::Timers().NextDue());
}

// The sound's position is what its output has played: a wake at the next cue's start can find
// the sound short of it, stalled. The band then keeps the sentence heard and looks again soon,
// not at once over and over.
TEST_F(CaptionedScreen, AStalledSoundIsLookedAtAgainAndItsNextCueWaitsForIt) {
  using std::chrono::milliseconds;
  using Clock = vcl::TApplication::Clock;
  constexpr int kStalled = vcl::SoundCaptions::kStalledLookMs;
  Press(Key::C);
  const Cue first = Commentary().at(0);
  const Cue second = Commentary().at(1);
  // How long after `before` the next look is due: at least the wait the look asked for, which
  // it set a moment after `before`.
  auto dueAfter = [this](Clock::time_point before) {
    const auto due = vcl::Timers().NextDue();
    return due ? std::chrono::duration_cast<milliseconds>(*due - before).count() : -1;
  };
  // Runs the look that is due; how long after it the next is due.
  auto look = [&] {
    const Clock::time_point before = Clock::now();
    app.RunDueTimers(*vcl::Timers().NextDue());
    return dueAfter(before);
  };
  const Clock::time_point before = Clock::now();
  SoundAt(Middle(0));
  const std::int64_t toTheEnd = dueAfter(before);
  EXPECT_GE(toTheEnd, first.endMs - Middle(0));
  EXPECT_LT(toTheEnd, first.endMs - Middle(0) + kStalled);
  const Canvas firstShown = Screen();
  bool outside = true;

  // Woken where the cue ends if the sound went on, it stands 5 ms short of it, and stays there.
  soundMs_ = first.endMs - 5;
  const std::int64_t moved = look();
  EXPECT_EQ(Changed(Screen(), firstShown, {}, &outside), 0) << "the cue went before its end";
  EXPECT_GE(moved, 10);
  EXPECT_LT(moved, kStalled) << "the sound moved: it looks again soon";
  for (int again = 0; again < 3; ++again) {
    const std::int64_t stalled = look();
    EXPECT_EQ(Changed(Screen(), firstShown, {}, &outside), 0) << again;
    EXPECT_GE(stalled, kStalled) << "a stalled sound looked at as often as a moving one";
    EXPECT_LT(stalled, 2 * kStalled) << again;
  }
  soundMs_ = second.startMs + 1;
  const std::int64_t resumed = look();
  EXPECT_GT(Changed(Screen(), firstShown, app.Server().Captions().Bounds(), &outside), 500)
      << "resumed";
  EXPECT_GE(resumed, second.endMs - second.startMs - 1);
  EXPECT_LT(resumed, second.endMs - second.startMs - 1 + kStalled);
}

TEST_F(CaptionedScreen, TheLiveTextWaitsWhileTheCommentaryPlays) {
  app.UpdateAccessibility();
  const std::string quiet = app.Accessibility().liveText;
  SoundAt(Middle(1));
  // Takes the slider to its end, 350. Press releases the key too, so no held key keeps the
  // announcement back: only the sound does.
  Press(Key::End);
  app.UpdateAccessibility();
  EXPECT_EQ(app.Accessibility().liveText, quiet);
  SoundAt(std::nullopt);
  // The text held back is not lost: it comes once the sound has stopped, with the value the slider
  // has by then.
  app.UpdateAccessibility();
  EXPECT_THAT(app.Accessibility().liveText, ::testing::HasSubstr("350"));
}

TEST_F(CaptionedScreen, TheCommentaryButtonCarriesTheWholeText) {
  app.UpdateAccessibility();
  const auto& items = app.Accessibility().items;
  const auto button = std::find_if(items.begin(), items.end(),
                                   [](const auto& item) { return item.name == "Komentář"; });
  // Must stop the test, as the iterator is dereferenced next.
  ASSERT_NE(button, items.end());
  // Held against the same cues the captions are drawn from, so the spoken description and the
  // captions cannot drift apart.
  EXPECT_EQ(button->description, vcl::CuesText(Commentary()));
  EXPECT_THAT(button->description, ::testing::HasSubstr("Posuvníkem zvolte teplotu"));
}

// A screen of exactly the window's own size, so there is no black left to hold the band.
class FilledScreen : public CaptionedScreen {
 protected:
  FilledScreen() : CaptionedScreen({800, 600}) {}
};

// Where the window fills the screen, the captions fit it smaller above their band, drawn just as
// it is at that scale without them.
TEST_F(FilledScreen, TheWindowIsFittedSmallerAboveTheBand) {
  Press(Key::C);
  const double scale = vcl::Zoom::FitScale(800, 600 + CaptionBand::kHeight, 800, 600);
  EXPECT_DOUBLE_EQ(app.Server().WindowScale(), scale);
  const Rect window = MainOnScreen();
  const Rect band = app.Server().Captions().Bounds();
  EXPECT_EQ(window.top, 0);
  EXPECT_EQ(band.top, window.Bottom());
  EXPECT_LE(band.Bottom(), 600);
  EXPECT_GE(band.height, vcl::ScaleEdge(CaptionBand::kHeight, scale) - 1);
  const Canvas captioned = Screen();

  Press(Key::C);
  EXPECT_EQ(MainOnScreen(), (Rect{0, 0, 800, 600}));
  app.Server().SetDefaultScale(scale);  // the same scale with no band: centred
  const Rect plain = MainOnScreen();
  ASSERT_EQ(plain.width, window.width);
  ASSERT_EQ(plain.height, window.height);
  const Canvas uncaptioned = Screen();
  int differ = 0;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      differ += captioned.Pixel(window.left + x, window.top + y) !=
                uncaptioned.Pixel(plain.left + x, plain.top + y);
    }
  }
  EXPECT_EQ(differ, 0);
}

}  // namespace
