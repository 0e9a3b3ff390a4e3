/*
 * Feeds short textual form descriptions through vcl::ParseFormDescription and
 * vcl::FormLoader::Apply and checks either the controls that come out or the text of the
 * vcl::Exception that stops the load. Everything goes through a small test form, which publishes
 * one field and two handlers for the descriptions to refer to. The failure tests are tables that
 * load one description per row into a fresh form and look for a fragment of the error, usually
 * with the line it names. The later tests take loaded forms further: one paints with values at the
 * ends of their ranges, the last moves a pointer across the controls and logs the notifications.
 */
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
#include "vcl/trackbar.h"

namespace {

using vcl::TObject;

// The form the descriptions are applied to. Its handlers differ in signature on purpose of the
// tables: `barClick` takes the sender alone, while `askClose` also takes a flag, so naming
// `askClose` for OnClick must be refused.
class TTestForm : public vcl::TForm {
 public:
  // The name handed to TForm is the one a description's first line must carry; "TOtherForm" is
  // refused further down. TImage2 has to be registered before a description that uses it is
  // loaded, and since this runs for each form built, the same registration is repeated many times
  // in one run.
  TTestForm() : TForm("TTestForm") { vcl::RegisterControlClass<TImage2>("TImage2"); }
  // Null until a load binds it to the control of the same name. It is a plain pointer to a control
  // held in the form's Controls(), so it must not be used after the form is gone.
  vcl::TShape* bar = nullptr;
  int clicks = 0;
  void barClick(TObject*) { ++clicks; }
  void askClose(TObject*, bool& canClose) { canClose = false; }

  // The publisher is filled first because Apply resolves field and handler names against it.
  // Parsing happens while the arguments are evaluated, so a description that does not parse throws
  // before Apply is entered. The parser gets a pointer and a length into `text`, not a copy made
  // here.
  void Load(const std::string& text) {
    vcl::Publisher publisher;
    DeclarePublished(publisher);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    vcl::FormLoader::Apply(*this, vcl::ParseFormDescription({bytes, text.size()}), publisher);
  }

 protected:
  void DeclarePublished(vcl::Publisher& p) override {
    // Publishing the field makes `bar` mandatory: a description without such a control fails, and
    // so does one where `bar` is a TLabel, because the field's type is TShape.
    p.Field("bar", bar);
    p.Method("barClick", this, &TTestForm::barClick);
    p.Method("askClose", this, &TTestForm::askClose);
  }
};

// `caption` has no published field, which shows that a control may go unbound and still be built.
// It also gives no Width, so any width it ends up with comes from the loader or the label itself.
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
  EXPECT_EQ(form.bar->Brush.Color, vcl::TColor{0x0000FF});
  EXPECT_EQ(form.Color(), vcl::TColor{0xEFF7F7});
  auto* caption = dynamic_cast<vcl::TLabel*>(form.FindControl("caption"));
  ASSERT_NE(caption, nullptr);
  // The description says -19; the sign is dropped and the size kept.
  EXPECT_EQ(caption->Font.height, 19);
  EXPECT_GT(caption->Width(), 0);  // sized to its text once loaded
  // Controls keep the order of the description, so the one declared last is at the back.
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
      {"  object bar: TShape\n    Width = -4\n  end\n", "line 3: Width: -4 is outside 0..32767"},
      {"  object bar: TShape\n    Pen.Style = psWavy\n  end\n",
       "line 3: Pen.Style: pen style 'psWavy' is not one of psSolid, psDash, psClear"},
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
      {"  object bar: TShape\n    Brush.Color = clMauve\n  end\n",
       "colour 'clMauve' is not one of clBlack"},
      {"  Visible = Maybe\n  object bar: TShape\n  end\n",
       "line 2: Visible: expected True or False"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // A new form for each row, so controls left by a load that failed halfway cannot affect the
    // next one.
    TTestForm form;
    try {
      form.Load(std::string("object F: TTestForm\n") + c.body + "end\n");
      ADD_FAILURE() << "loaded";
    } catch (const vcl::Exception& e) {
      // A fragment is enough, which lets rows leave out the line number or the tail of a list of
      // names.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  TTestForm wrongClass;
  EXPECT_THROW(wrongClass.Load("object F: TOtherForm\nend\n"), vcl::Exception);
}

// Loads `body` between the lines of a small form and returns the error, or "" when it loads.
std::string LoadError(const std::string& body) {
  TTestForm form;
  try {
    // The mandatory `bar` goes after `body`, not before it, so that the body's own lines still
    // count from 2.
    form.Load("object F: TTestForm\n" + body + "  object bar: TShape\n  end\nend\n");
  } catch (const vcl::Exception& e) {
    return e.what();
  }
  return "";
}

// Every enumerated property reads its names from a table, and a name outside it gets the same
// error, listing what the table holds.
TEST(FormLoader, EnumeratedPropertiesRefuseUnknownNamesTheSameWay) {
  // For a set such as `[fsBold, fsShadow]` the error names the offending element, not the whole
  // set. The last row holds a valid name in quotes: it is refused for being a string, before any
  // table matters.
  const struct {
    const char* body;
    const char* message;
  } cases[] = {
      {"  WindowState = wsMinimized\n",
       "line 2: WindowState: window state 'wsMinimized' is not one of wsNormal, wsMaximized"},
      {"  Position = poDefault\n",
       "line 2: Position: position 'poDefault' is not one of poDesigned, poScreenCenter"},
      {"  BorderStyle = bsDialog\n", "line 2: BorderStyle: border style 'bsDialog' is not one"},
      {"  BorderIcons = [biSystemMenu, biClose]\n",
       "line 2: BorderIcons: border icon 'biClose' is not one of biSystemMenu, biMinimize"},
      {"  object s: TShape\n    Brush.Style = bsCross\n  end\n",
       "line 3: Brush.Style: brush style 'bsCross' is not one of bsSolid, bsClear"},
      {"  object s: TShape\n    Shape = stCircle\n  end\n",
       "line 3: Shape: shape 'stCircle' is not one of stRectangle"},
      {"  object s: TShape\n    Cursor = crCross\n  end\n",
       "line 3: Cursor: cursor 'crCross' is not one of crDefault, crHandPoint"},
      {"  object t: TTrackBar\n    TickStyle = tsBoth\n  end\n",
       "line 3: TickStyle: tick style 'tsBoth' is not one of tsNone, tsAuto, tsManual"},
      {"  object t: TTrackBar\n    Orientation = trVertical\n  end\n",
       "line 3: Orientation: orientation 'trVertical' is not one of trHorizontal"},
      {"  object l: TLabel\n    Font.Style = [fsBold, fsShadow]\n  end\n",
       "line 3: Font.Style: font style 'fsShadow' is not one of fsBold, fsItalic"},
      {"  Font.Color = clPink\n", "line 2: Font.Color: colour 'clPink' is not one of clBlack"},
      {"  Position = 'poDesigned'\n", "line 2: Position: expected a name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string error = LoadError(c.body);
    // A row that loads by mistake fails here too: the error is then "", in which no message can be
    // found.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // Names the program stores but never acts on are still accepted.
  EXPECT_EQ(LoadError("  Caption = 'Form1'\n  BorderStyle = bsNone\n  BorderIcons = []\n"
                      "  object l: TLabel\n    Font.Style = [fsBold]\n  end\n"),
            "");
}

// Numbers far outside what a window can use would overflow the arithmetic of painting and the
// pointer; they are refused where they are read. The first five once reached signed overflow.
TEST(FormLoader, RefusesNumbersOutsideTheirRangeNamingTheLine) {
  const struct {
    const char* body;
    const char* message;
  } cases[] = {
      {"  Font.Height = -2147483648\n",
       "line 2: Font.Height: -2147483648 is outside 1..1000 pixels of either sign"},
      {"  object s: TShape\n    Left = 2147483647\n    Width = 10\n  end\n",
       "line 3: Left: 2147483647 is outside -32768..32767"},
      {"  object l: TLabel\n    Left = -2147483648\n    Caption = 'x'\n  end\n",
       "line 3: Left: -2147483648 is outside -32768..32767"},
      {"  object t: TTrackBar\n    Min = -2147483648\n    Max = 2147483647\n  end\n",
       "line 3: Min: -2147483648 is outside -1000000..1000000"},
      {"  object t: TTrackBar\n    Width = 2147483647\n    Position = 5\n  end\n",
       "line 3: Width: 2147483647 is outside 0..32767"},
      {"  Font.Height = 0\n", "line 2: Font.Height: 0 is outside 1..1000"},
      {"  Font.Height = 1001\n", "line 2: Font.Height: 1001 is outside 1..1000"},
      {"  object l: TLabel\n    Font.Height = -1001\n  end\n", "line 3: Font.Height: -1001"},
      {"  Left = 32768\n", "line 2: Left: 32768 is outside -32768..32767"},
      {"  Top = -32769\n", "line 2: Top: -32769 is outside -32768..32767"},
      {"  ClientWidth = -1\n", "line 2: ClientWidth: -1 is outside 0..32767"},
      {"  ClientHeight = 40000\n", "line 2: ClientHeight: 40000 is outside 0..32767"},
      {"  object s: TShape\n    Top = 32768\n  end\n", "line 3: Top: 32768 is outside"},
      {"  object s: TShape\n    Height = -1\n  end\n", "line 3: Height: -1 is outside 0..32767"},
      {"  object t: TTrackBar\n    Max = 1000001\n  end\n", "line 3: Max: 1000001 is outside"},
      {"  object t: TTrackBar\n    Position = -1000001\n  end\n", "line 3: Position: -1000001"},
      {"  object t: TTrackBar\n    PageSize = 0\n  end\n",
       "line 3: PageSize: 0 is outside 1..1000000"},
      {"  object t: TTrackBar\n    LineSize = 1000001\n  end\n", "line 3: LineSize: 1000001"},
      // Whichever order they come in, Min and Max are compared once both are read.
      {"  object t: TTrackBar\n    Max = 3\n    Min = 5\n  end\n",
       "line 2: t: Min 5 is above Max 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string error = LoadError(c.body);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// The ends of every range load, and painting and the pointer stay exact there.
TEST(FormLoader, TheEndsOfEveryRangeLoadAndPaint) {
  TTestForm form;
  form.Load(R"(object F: TTestForm
  Left = -32768
  Top = 32767
  ClientWidth = 64
  ClientHeight = 48
  Font.Height = -1000
  object bar: TShape
    Left = 32767
    Top = -32768
    Width = 32767
    Height = 32767
  end
  object l: TLabel
    Left = -32768
    Caption = 'Ž'
    Font.Height = 1000
  end
  object t: TTrackBar
    Left = -32768
    Width = 32767
    Height = 25
    Min = 20
    Max = 1000000
    Position = -1000000
  end
  object u: TTrackBar
    Width = 32767
    Height = 25
    Max = 1000000
    Min = -1000000
    Position = 999999
    PageSize = 1000000
  end
end
)");
  // A Position inside the fixed limits but outside the bar's own Min..Max is not an error, unlike
  // -1000001 above: `t` asks for -1000000 with Min 20 and still loads.
  auto* low = dynamic_cast<vcl::TTrackBar*>(form.FindControl("t"));
  auto* wide = dynamic_cast<vcl::TTrackBar*>(form.FindControl("u"));
  ASSERT_NE(low, nullptr);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(low->Position(), 20);  // clamped into the range once both ends are known
  // 32750 columns of travel for two million steps: 999999 lands 32750.48 columns in.
  EXPECT_EQ(wide->ThumbRect().left, 8 + 32750 - vcl::TTrackBar::kThumbWidth / 2);
  // Half the travel, 16375 of 32750 columns, is half of 2000000 steps: 1000000 above Min, which is
  // 0. Multiplying 16375 by 2000000 gives 32750000000, too much for a 32-bit int, so these
  // positions come out right only if the arithmetic is wider.
  EXPECT_EQ(wide->PositionAt(8 + 32750 / 2), 0);
  EXPECT_EQ(wide->PositionAt(8 + 32750), 1000000);
  // The canvas has the form's client size, while `bar` and `t` lie wholly outside it, so painting
  // has to cope with extreme coordinates as well as large sizes.
  vcl::Canvas canvas(64, 48);
  form.PaintTo(canvas);  // under the sanitizers: no overflow on the way
}

// A pointer path over two hover pictures and a shape: the control left always hears of it
// before the one entered, and each enter is paired with one leave.
TEST(HoverNotifications, PairEachEnterWithOneLeaveInOrder) {
  TTestForm form;
  // `bar` fills the form and is declared first, so the pictures lie over it. `a` covers columns 10
  // to 29 and `b` 30 to 49 with no gap between them, both on rows 10 to 29.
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
    // `name` is captured by value because the loop variable ends with each pass; `log` is shared
    // by all four handlers so that the order between the two pictures is recorded.
    image->OnMouseEnter = [&log, name](TObject*) { log.push_back(std::string("enter ") + name); };
    image->OnMouseLeave = [&log, name](TObject*) { log.push_back(std::string("leave ") + name); };
  }
  // The second point in `a` must log nothing new, and std::nullopt stands for the pointer being
  // over no point of the form, which must still produce the leave. The last three test the edges:
  // (29, 29) is the last pixel of `a`, (30, 29) the first column of `b`, and (30, 30) is one row
  // below `b`, back on `bar`.
  const std::optional<vcl::Point> path[] = {
      vcl::Point{5, 5},   vcl::Point{15, 15}, vcl::Point{16, 16},
      vcl::Point{35, 15}, vcl::Point{65, 15},  // the one with no handlers: nothing happens for it
      vcl::Point{35, 15}, std::nullopt,       vcl::Point{29, 29},
      vcl::Point{30, 29}, vcl::Point{30, 30},
  };
  for (const auto& p : path) form.PointerAt(p);
  // Comparing the whole log catches a missing, doubled or swapped notification alike. The step
  // from (16, 16) to (35, 15) gives "leave a" then "enter b"; the step onto `quiet` gives just
  // "leave b".
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "leave a", "enter b", "leave b", "enter b",
                                           "leave b", "enter a", "leave a", "enter b", "leave b"}));
}

}  // namespace
