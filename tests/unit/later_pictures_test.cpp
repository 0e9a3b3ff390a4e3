// What the layer does while the pictures a scale wants are on their way, as on a page, whose
// module carries each picture only at its own size and fetches the larger versions for the
// scales that draw them (later_resources.h delivers them as the page does).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "later_resources.h"
#include "solid_bmp.h"
#include "vcl/application.h"
#include "vcl/form_loader.h"
#include "vcl/image.h"

namespace {

using vcl::Xrgb;
constexpr Xrgb kOwn{0xFF0000};    // each picture at its own size
constexpr Xrgb kTwice{0x00FF00};  // its version with twice the pixels

class TProbeForm : public vcl::TForm {
 public:
  TProbeForm() : TForm("TProbeForm") {}
  vcl::TImage *first = nullptr, *second = nullptr, *hidden = nullptr;

  // Three 4 x 3 pictures, the last not shown, each with a version of twice the pixels on its
  // way; `tag` makes their names the test's own.
  void Load(const std::string& tag) {
    const std::string text = "object F: TProbeForm\n  ClientWidth = 40\n  ClientHeight = 20\n" +
                             Image("first", 0, tag, true) + Image("second", 10, tag, true) +
                             Image("hidden", 20, tag, false) + "end\n";
    vcl::Publisher publisher;
    DeclarePublished(publisher);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    vcl::FormLoader::Apply(*this, vcl::ParseFormDescription({bytes, text.size()}), publisher);
  }

  static std::string Picture(const std::string& name, const std::string& tag) {
    return tag + "-" + name + ".bmp";
  }

 protected:
  void DeclarePublished(vcl::Publisher& p) override {
    p.Field("first", first);
    p.Field("second", second);
    p.Field("hidden", hidden);
  }

 private:
  static std::string Image(const std::string& name, int left, const std::string& tag,
                           bool visible) {
    later_resources::Store(Picture(name, tag), SolidBmp(4, 3, kOwn));
    later_resources::Offer(vcl::LargerVersionName(Picture(name, tag), 2), SolidBmp(8, 6, kTwice));
    later_resources::Offer(vcl::LargerVersionName(Picture(name, tag), 3), SolidBmp(12, 9, kTwice));
    return "  object " + name + ": TImage\n    Left = " + std::to_string(left) +
           "\n    AutoSize = True\n    Visible = " + (visible ? "True" : "False") +
           "\n    Picture = '" + Picture(name, tag) + "'\n  end\n";
  }
};

// The probe form shown alone on an application of its own, at a scale.
struct Probe {
  // The tag is made the probe's own: the layer remembers what it asked for for the whole
  // process, also across repeated runs of a test.
  Probe(const std::string& name, double scale) : tag(name + "-" + std::to_string(++made)) {
    vcl::Application = &app;
    app.Server().SetDefaultScale(scale);
    form.Load(this->tag);
    form.Show();
    app.Server().PaintForms();
  }

  std::string Version(const char* name, int factor) const {
    return vcl::LargerVersionName(TProbeForm::Picture(name, tag), factor);
  }
  std::vector<std::string> Asked() const {
    std::vector<std::string> mine;
    for (const std::string& name : later_resources::Asked()) {
      if (name.starts_with(tag + "-")) mine.push_back(name);
    }
    return mine;
  }
  // The colour a picture shows in the frame, from the middle of where it is drawn; nothing
  // while there is no frame.
  std::optional<Xrgb> Shown(const vcl::TImage* image) const {
    const vcl::Canvas* frame = app.Server().FrameOf(form);
    if (frame == nullptr) return std::nullopt;
    const vcl::Rect at = form.ToScaled(image->BoundsRect());
    return frame->Pixel(at.left + at.width / 2, at.top + at.height / 2);
  }

  static inline int made = 0;
  struct RestoreApplication {
    vcl::TApplication* saved = vcl::Application;
    ~RestoreApplication() { vcl::Application = saved; }
  } restore;  // after `app` is gone, which the form still tells while it is destroyed
  std::string tag;
  vcl::TApplication app;
  TProbeForm form;
};

// Before its first frame the window waits for the versions its scale draws: every shown
// picture's is asked for at once with the rest of its set (never another scale's), and the
// frame comes when the last shown one has arrived or failed; a failed one is drawn from the
// picture's own pixels. A picture not shown holds nothing up.
TEST(LaterPictures, FirstFrameWaitsForEveryVersionItDraws) {
  struct Case {
    const char* tag;
    bool secondArrives;
    Xrgb second;
  };
  for (const Case& c : {Case{"first-arrives", true, kTwice}, Case{"first-fails", false, kOwn}}) {
    SCOPED_TRACE(c.tag);
    Probe probe(c.tag, 2.0);
    EXPECT_EQ(probe.Shown(probe.form.first), std::nullopt);
    EXPECT_EQ(probe.Asked(),
              (std::vector<std::string>{probe.Version("first", 2), probe.Version("second", 2),
                                        probe.Version("hidden", 2)}));
    later_resources::Deliver(probe.Version("first", 2));
    probe.app.Server().PaintForms();
    EXPECT_EQ(probe.Shown(probe.form.first), std::nullopt);
    if (c.secondArrives) {
      later_resources::Deliver(probe.Version("second", 2));
    } else {
      later_resources::Fail(probe.Version("second", 2));
    }
    probe.app.Server().PaintForms();
    EXPECT_EQ(probe.Shown(probe.form.first), kTwice);
    EXPECT_EQ(probe.Shown(probe.form.second), c.second);
  }
}

// A version that never comes holds the first frame up for kFirstFrameWaitMs at most: then the
// pictures are drawn from their own pixels, and each again from its version when that comes.
TEST(LaterPictures, FirstFrameWaitsNoLongerThanItsLimit) {
  Probe probe("never", 2.0);
  const auto start = vcl::TApplication::Clock::now();
  probe.app.RunDueTimers(start +
                         std::chrono::milliseconds(vcl::WindowServer::kFirstFrameWaitMs / 2));
  probe.app.Server().PaintForms();
  EXPECT_EQ(probe.Shown(probe.form.first), std::nullopt);
  probe.app.RunDueTimers(start + std::chrono::milliseconds(vcl::WindowServer::kFirstFrameWaitMs));
  probe.app.Server().PaintForms();
  EXPECT_EQ(probe.Shown(probe.form.first), kOwn);
  EXPECT_EQ(probe.Shown(probe.form.second), kOwn);
  later_resources::Deliver(probe.Version("second", 2));
  probe.app.Server().PaintForms();
  EXPECT_EQ(probe.Shown(probe.form.first), kOwn);
  EXPECT_EQ(probe.Shown(probe.form.second), kTwice);
}

// After the first frame a scale that wants a version not here draws from what is here at once
// and asks for its set; what comes is drawn when it comes. One that could not be had is not
// asked for again, however often the window is painted.
TEST(LaterPictures, ANewScaleDrawsWhatIsHereUntilItsVersionsCome) {
  Probe probe("later", 1.0);
  EXPECT_EQ(probe.Shown(probe.form.first), kOwn);
  EXPECT_EQ(probe.Asked(), std::vector<std::string>{});
  probe.app.Server().SetDefaultScale(3.0);
  probe.app.Server().PaintForms();
  EXPECT_EQ(probe.Shown(probe.form.first), kOwn);
  EXPECT_EQ(probe.Asked(),
            (std::vector<std::string>{probe.Version("first", 3), probe.Version("second", 3),
                                      probe.Version("hidden", 3)}));
  later_resources::Deliver(probe.Version("first", 3));
  later_resources::Fail(probe.Version("second", 3));
  probe.app.Server().PaintForms();
  EXPECT_EQ(probe.Shown(probe.form.first), kTwice);
  EXPECT_EQ(probe.Shown(probe.form.second), kOwn);
  probe.form.Invalidate();
  probe.app.Server().PaintForms();
  EXPECT_EQ(probe.Asked().size(), 3U);
}

}  // namespace
