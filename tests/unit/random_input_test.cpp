// A long seeded stream of random input through the main window. After every event, whatever
// the slider drives must agree with the model at the slider's position (or still show the
// literal start values), hover notifications must stay paired, time with every mouse button up
// must never move the slider, the picture painted piece by piece must equal a full repaint, and
// nothing may throw.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "model/expansion.h"
#include "model/readout_text.h"
#include "ui/main.h"
#include "vcl/application.h"

namespace {

using tarvelio::kMaterials;

struct HoverLog {
  int depth = 0;  // enters minus leaves: must stay 0 or 1
  bool broken = false;
};

TEST(RandomInput, EveryEventLeavesTheWindowConsistent) {
  TForm1 form;
  form.Create();
  form.SetFocus();

  int changes = 0;
  const vcl::TNotifyEvent update = form.teplota->OnChange;
  form.teplota->OnChange = [&](vcl::TObject* sender) {
    ++changes;
    update(sender);
  };
  int clicks = 0;  // the close icon and the sound buttons only count here
  for (vcl::TControl* c :
       {static_cast<vcl::TControl*>(form.Image1), static_cast<vcl::TControl*>(form.Image21),
        static_cast<vcl::TControl*>(form.Image22)}) {
    c->OnClick = [&clicks](vcl::TObject*) { ++clicks; };
  }
  HoverLog hover[2];
  TImage2* buttons[2] = {form.Image21, form.Image22};
  for (int i = 0; i < 2; ++i) {
    const vcl::TNotifyEvent enter = buttons[i]->OnMouseEnter;
    const vcl::TNotifyEvent leave = buttons[i]->OnMouseLeave;
    buttons[i]->OnMouseEnter = [&log = hover[i], enter](vcl::TObject* s) {
      log.broken |= ++log.depth != 1;
      enter(s);
    };
    buttons[i]->OnMouseLeave = [&log = hover[i], leave](vcl::TObject* s) {
      log.broken |= --log.depth != 0;
      leave(s);
    };
  }

  std::mt19937 random(20261215);
  const auto pick = [&random](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  const vcl::Key keys[] = {vcl::Key::Left,   vcl::Key::Right,    vcl::Key::Up,   vcl::Key::Down,
                           vcl::Key::PageUp, vcl::Key::PageDown, vcl::Key::Home, vcl::Key::End,
                           vcl::Key::Tab,    vcl::Key::Other};
  auto now = vcl::TApplication::Clock::now();
  vcl::Canvas canvas(800, 600);
  const vcl::MouseButton buttonsOfTheMouse[] = {vcl::MouseButton::Left, vcl::MouseButton::Middle,
                                                vcl::MouseButton::Right};
  bool held[3] = {};
  vcl::Point pressedAt[3] = {};

  for (int event = 0; event < 100000; ++event) {
    // Points a little outside the window too: a held drag keeps reporting from there.
    const vcl::Point p{pick(-40, 840), pick(-40, 640)};
    switch (pick(0, 9)) {
      case 0:
      case 1:
        form.MouseMove(p);
        form.PointerAt(vcl::Rect{0, 0, 800, 600}.Contains(p) ? std::optional(p) : std::nullopt);
        break;
      case 2: {
        // Any button, mostly on the slider, sometimes anywhere (the buttons, the close icon);
        // other buttons may be held already.
        const int b = pick(0, 2);
        if (!held[b]) {
          const bool slider = pick(0, 3) != 0;
          pressedAt[b] = slider ? vcl::Point{pick(40, 560), pick(460, 492)} : p;
          form.MouseDown(buttonsOfTheMouse[b], pressedAt[b]);
        }
        held[b] = true;
        break;
      }
      case 3: {
        const int b = pick(0, 2);
        // A click, or not; now and then a release whose press was never seen.
        form.MouseUp(buttonsOfTheMouse[b], pick(0, 1) == 0 ? pressedAt[b] : p);
        held[b] = false;
        break;
      }
      case 4:
        form.MouseWheel(pick(-3, 3));
        break;
      case 5:
      case 6:
        form.KeyDown(keys[pick(0, 9)], false);
        break;
      case 7:
        form.KeyUp(keys[pick(0, 9)]);
        break;
      case 8: {
        // With every button up, time alone never moves the slider: no press outlives its button.
        const int before = form.teplota->Position();
        now += std::chrono::milliseconds(pick(0, 700));
        vcl::Application->RunDueTimers(now);
        if (!held[0] && !held[1] && !held[2]) {
          ASSERT_EQ(form.teplota->Position(), before) << "event " << event;
        }
        break;
      }
      default:
        if (pick(0, 1) == 0) {
          form.PointerAt(std::nullopt);
        } else {
          form.SetFocus();
        }
        break;
    }

    const int t = form.teplota->Position();
    ASSERT_GE(t, -50);
    ASSERT_LE(t, 350);
    const TShape* overview[] = {form.aFe, form.aCu, form.aZn, form.aPb, form.aCuZn, form.aAl};
    const TShape* detail[] = {form.bFe, form.bCu, form.bZn, form.bPb, form.bCuZn, form.bAl};
    const TLabel* length[] = {form.lFe, form.lCu, form.lZn, form.lPb, form.lCuZn, form.lAl};
    const TLabel* elongation[] = {form.DlFe, form.DlCu,   form.DlZn,
                                  form.DlPb, form.DlCuZn, form.DlAl};
    for (int row = 0; row < 6; ++row) {
      if (changes == 0) {
        ASSERT_EQ(overview[row]->Width(), 200);
        ASSERT_EQ(length[row]->Caption(), "1000,000 mm");
        continue;
      }
      const tarvelio::RodState rod = tarvelio::ComputeRod(kMaterials[row], t);
      ASSERT_EQ(overview[row]->Width(), rod.overviewWidth) << "event " << event;
      ASSERT_EQ(detail[row]->Width(), rod.detailWidth) << "event " << event;
      ASSERT_EQ(length[row]->Caption(), tarvelio::FormatMillimetres(rod.length));
      ASSERT_EQ(elongation[row]->Caption(), tarvelio::FormatMillimetres(rod.elongation));
    }
    if (changes > 0) {
      ASSERT_EQ(form.teplota_udaj->Caption(), tarvelio::FormatTemperature(t));
    }
    for (const HoverLog& log : hover) ASSERT_FALSE(log.broken) << "event " << event;
    // Repainting only what changed must give exactly the picture a full repaint gives.
    form.PaintChanged(canvas);
    if (event % 1000 == 0) {
      vcl::Canvas full(800, 600);
      form.PaintTo(full);
      ASSERT_TRUE(std::equal(full.Data(), full.Data() + 800 * 600, canvas.Data()))
          << "event " << event;
    }
  }
  EXPECT_GT(changes, 1000);  // the stream really moved the slider
  EXPECT_GT(clicks, 0);
}

}  // namespace
