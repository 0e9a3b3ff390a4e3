#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "ui/Obrazky.h"
#include "vcl/application.h"
#include "vcl/exception.h"
#include "vcl/form_loader.h"
#include "vcl/label.h"
#include "vcl/shape.h"

namespace {

using vcl::TObject;

class TTestForm : public vcl::TForm {
 public:
  TTestForm() : TForm("TTestForm") { vcl::RegisterControlClass<TImage2>("TImage2"); }
  vcl::TShape* bar = nullptr;
  int clicks = 0;
  void barClick(TObject*) { ++clicks; }
  void askClose(TObject*, bool& canClose) { canClose = false; }

  void Load(const std::string& text) {
    vcl::Publisher publisher;
    DeclarePublished(publisher);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    vcl::FormLoader::Apply(*this, vcl::ParseFormDescription({bytes, text.size()}), publisher);
  }

 protected:
  void DeclarePublished(vcl::Publisher& p) override {
    p.Field("bar", bar);
    p.Method("barClick", this, &TTestForm::barClick);
    p.Method("askClose", this, &TTestForm::askClose);
  }
};

const char* const kGood = R"(object F: TTestForm
  ClientWidth = 100
  ClientHeight = 50
  Color = $00EFF7F7
  OnCloseQuery = askClose
  object bar: TShape
    Left = 10
    Top = 5
    Width = 30
    Height = 20
    Brush.Color = $000000FF
  end
  object caption: TLabel
    Left = 10
    Top = 30
    Caption = 'Délka'
    Font.Name = 'Arial Narrow'
    Font.Height = -19
  end
end
)";

TEST(FormLoader, BuildsControlsBindsFieldsAndHandlers) {
  TTestForm form;
  form.Load(kGood);
  ASSERT_NE(form.bar, nullptr);
  EXPECT_EQ(form.bar->BoundsRect(), (vcl::Rect{10, 5, 30, 20}));
  EXPECT_EQ(form.bar->Brush.Color, 0x0000FFu);
  EXPECT_EQ(form.Color(), 0xEFF7F7u);
  auto* caption = dynamic_cast<vcl::TLabel*>(form.FindControl("caption"));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->Font.height, 19);
  EXPECT_GT(caption->Width(), 0);  // sized to its text once loaded
  EXPECT_EQ(form.Controls().back().get(), caption);

  // The close query handler keeps the form open.
  form.Show();
  form.Close();
  EXPECT_TRUE(form.Visible());
}

// Each row: text replacing a marker line of a small valid description, and what the error says.
TEST(FormLoader, RejectsMalformedDescriptionsNamingTheLine) {
  const struct {
    const char* body;
    const char* message;
  } cases[] = {
      {"  object bar: TWidget\n  end\n", "line 2: unknown class 'TWidget'"},
      {"  object bar: TShape\n    Colour = 5\n  end\n", "line 3: TShape has no property 'Colour'"},
      {"  object bar: TShape\n    Left = 'ten'\n  end\n", "line 3: Left: expected an integer"},
      {"  object bar: TShape\n    Width = -4\n  end\n",
       "line 3: Width: width must not be negative"},
      {"  object bar: TShape\n    Pen.Style = psWavy\n  end\n",
       "line 3: Pen.Style: unknown pen style"},
      {"  object bar: TShape\n    OnClick = nowhere\n  end\n", "line 3: no handler 'nowhere'"},
      {"  object bar: TShape\n    OnClick = askClose\n  end\n",
       "line 3: OnClick: needs a handler taking only the sender"},
      {"  object bar: TShape\n    OnWobble = barClick\n  end\n",
       "line 3: TShape has no event 'OnWobble'"},
      {"  object bar: TLabel\n  end\n", "line 2: 'bar' is of the wrong class"},
      {"  object other: TShape\n  end\n", "line 1: the description has no control 'bar'"},
      {"  object bar: TShape\n  end\n  object bar: TShape\n  end\n", "line 4: a second control"},
      {"  object bar: TShape\n    object inner: TShape\n    end\n  end\n", "line 3: TShape cannot"},
      {"  object bar: TImage\n    Picture = 'missing.bmp'\n  end\n", "no stored picture"},
      {"  object bar: TShape\n    Brush.Color = clMauve\n  end\n", "unknown colour 'clMauve'"},
      {"  Visible = Maybe\n  object bar: TShape\n  end\n",
       "line 2: Visible: expected True or False"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    TTestForm form;
    try {
      form.Load(std::string("object F: TTestForm\n") + c.body + "end\n");
      ADD_FAILURE() << "loaded";
    } catch (const vcl::Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  TTestForm wrongClass;
  EXPECT_THROW(wrongClass.Load("object F: TOtherForm\nend\n"), vcl::Exception);
}

TEST(ExceptionReport, AddsAFullStopOnlyWhereNeeded) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Cannot open the display", "Cannot open the display."},
      {"Done.", "Done."},
      {"Really?", "Really?."},
      {"(see above)", "(see above)"},  // ')' sorts before '.'
      {"list, ", "list, "},
      {"Chyba v souboru ř", "Chyba v souboru ř."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(vcl::TApplication::ReportText(c.message), c.shown);
}

// A pointer path over two hover pictures and a shape: the control left always hears of it
// before the one entered, and each enter is paired with one leave.
TEST(HoverNotifications, PairEachEnterWithOneLeaveInOrder) {
  TTestForm form;
  form.Load(R"(object F: TTestForm
  ClientWidth = 200
  ClientHeight = 100
  object bar: TShape
    Left = 0
    Top = 0
    Width = 200
    Height = 100
  end
  object a: TImage2
    Left = 10
    Top = 10
    Width = 20
    Height = 20
  end
  object b: TImage2
    Left = 30
    Top = 10
    Width = 20
    Height = 20
  end
  object quiet: TImage2
    Left = 60
    Top = 10
    Width = 20
    Height = 20
  end
end
)");
  std::vector<std::string> log;
  for (const char* name : {"a", "b"}) {
    auto* image = dynamic_cast<TImage2*>(form.FindControl(name));
    image->OnMouseEnter = [&log, name](TObject*) { log.push_back(std::string("enter ") + name); };
    image->OnMouseLeave = [&log, name](TObject*) { log.push_back(std::string("leave ") + name); };
  }
  const std::optional<vcl::Point> path[] = {
      vcl::Point{5, 5},   vcl::Point{15, 15}, vcl::Point{16, 16},
      vcl::Point{35, 15}, vcl::Point{65, 15},  // the one with no handlers: nothing happens for it
      vcl::Point{35, 15}, std::nullopt,       vcl::Point{29, 29},
      vcl::Point{30, 29}, vcl::Point{30, 30},
  };
  for (const auto& p : path) form.PointerAt(p);
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "leave a", "enter b", "leave b", "enter b",
                                           "leave b", "enter a", "leave a", "enter b", "leave b"}));
}

}  // namespace

namespace {

// A handler that throws while the loop runs is reported, and the loop goes on: here through
// the timers, which the loop runs the same way as input. With no display the report goes to
// standard error.
TEST(ExceptionReport, AFailingHandlerIsReportedAndTheRestStillRuns) {
  vcl::Application->Title = "Lumiraks - Tarvelio";
  int later = 0;
  const vcl::TimerHandle failing =
      vcl::Application->StartTimer(0, 0, []() -> bool { throw vcl::Exception("Chyba obsluhy"); });
  const vcl::TimerHandle next = vcl::Application->StartTimer(0, 0, [&later] {
    ++later;
    return false;
  });
  ::testing::internal::CaptureStderr();
  vcl::Application->RunDueTimers(vcl::TApplication::Clock::now() + std::chrono::seconds(1));
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("Lumiraks - Tarvelio: Chyba obsluhy."), std::string::npos) << report;
  EXPECT_EQ(later, 1);
  EXPECT_FALSE(vcl::Application->NextTimerDue());  // the failed one-shot timer is gone too
}

}  // namespace
