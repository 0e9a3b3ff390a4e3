/*
 * Connects the main window's named controls and events to code that shows how six metal rods grow
 * with temperature. DeclarePublished ties names to fields and handlers, FormCreate then sets up
 * colours, slider marks, captions and the decimal separator, and teplotaChange recomputes every
 * rod from the slider's position. The handlers share the control pointers and separator_, which
 * FormCreate chooses and the readouts use. The remaining handlers swap button pictures, start or
 * stop the spoken commentary, or end the process.
 */
#include "ui/main.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "model/expansion.h"
#include "model/readout_text.h"
#include "vcl/application.h"
#include "vcl/captions.h"
#include "vcl/font.h"
#include "vcl/form_loader.h"
#include "vcl/resources.h"
#include "vcl/sound.h"

using tarvelio::ComputeRod;
using tarvelio::FormatMillimetres;
using tarvelio::FormatTemperature;
using tarvelio::kMaterials;
using tarvelio::RodState;

TForm1* Form1 = nullptr;

namespace {
// A std::string like the user's separator, so both arms of the choice in FormCreate have the same
// type.
const std::string kComma = ",";
}  // namespace

// The class is registered in the constructor so that its name is known before Create builds the
// window's controls.
TForm1::TForm1() : TForm("TForm1") {
  vcl::RegisterControlClass<TImage2>("TImage2");
}

// The names are plain strings that the compiler cannot check against the members: renaming a field
// or handler here means renaming it wherever the window description uses it.
void TForm1::DeclarePublished(vcl::Publisher& p) {
  // Only the first entry spells out std::pair. It fixes the element type of the whole list, so one
  // list can hold fields of one type only, and a field of another type needs its own list or call.
  for (auto [name, field] : {std::pair{"aFe", &aFe},
                             {"aCu", &aCu},
                             {"aZn", &aZn},
                             {"aPb", &aPb},
                             {"aCuZn", &aCuZn},
                             {"aAl", &aAl},
                             {"bFe", &bFe},
                             {"bCu", &bCu},
                             {"bZn", &bZn},
                             {"bPb", &bPb},
                             {"bCuZn", &bCuZn},
                             {"bAl", &bAl}}) {
    // field holds the member's address, so *field is the form's own pointer and not the loop's
    // copy of it.
    p.Field(name, *field);
  }
  for (auto [name, field] : {std::pair{"lFe", &lFe},
                             {"lCu", &lCu},
                             {"lZn", &lZn},
                             {"lPb", &lPb},
                             {"lCuZn", &lCuZn},
                             {"lAl", &lAl},
                             {"DlFe", &DlFe},
                             {"DlCu", &DlCu},
                             {"DlZn", &DlZn},
                             {"DlPb", &DlPb},
                             {"DlCuZn", &DlCuZn},
                             {"DlAl", &DlAl},
                             {"teplota_udaj", &teplota_udaj},
                             {"Label1", &Label1}}) {
    p.Field(name, *field);
  }
  for (auto [name, field] : {std::pair{"Image1", &Image1},
                             {"Kom", &Kom},
                             {"KomCer", &KomCer},
                             {"KomNop", &KomNop},
                             {"KomCerNop", &KomCerNop}}) {
    p.Field(name, *field);
  }
  p.Field("Image21", Image21);
  p.Field("Image22", Image22);
  p.Field("teplota", teplota);

  p.Method("FormCreate", this, &TForm1::FormCreate);
  p.Method("FormCloseQuery", this, &TForm1::FormCloseQuery);
  p.Method("teplotaChange", this, &TForm1::teplotaChange);
  p.Method("Image1Click", this, &TForm1::Image1Click);
  p.Method("Image21MouseEnter", this, &TForm1::Image21MouseEnter);
  p.Method("Image21MouseLeave", this, &TForm1::Image21MouseLeave);
  p.Method("Image22MouseEnter", this, &TForm1::Image22MouseEnter);
  p.Method("Image22MouseLeave", this, &TForm1::Image22MouseLeave);
  p.Method("Image3Click", this, &TForm1::Image3Click);
  p.Method("Image4Click", this, &TForm1::Image4Click);
}

// Uses the controls without checking them, so the published fields must be filled in before this
// runs.
void TForm1::FormCreate(TObject*) {
  // The index into kMaterials is the link between a metal and its controls: 0 Fe, 1 Cu, 2 Zn, 3
  // Pb, 4 CuZn, 5 Al. teplotaChange relies on the same order, so reordering the table means
  // changing both methods.
  aFe->SetBrushColor(vcl::TColor{kMaterials[0].barColor});
  aCu->SetBrushColor(vcl::TColor{kMaterials[1].barColor});
  aZn->SetBrushColor(vcl::TColor{kMaterials[2].barColor});
  aPb->SetBrushColor(vcl::TColor{kMaterials[3].barColor});
  aCuZn->SetBrushColor(vcl::TColor{kMaterials[4].barColor});
  aAl->SetBrushColor(vcl::TColor{kMaterials[5].barColor});
  bFe->SetBrushColor(vcl::TColor{kMaterials[0].barColor});
  bCu->SetBrushColor(vcl::TColor{kMaterials[1].barColor});
  bZn->SetBrushColor(vcl::TColor{kMaterials[2].barColor});
  bPb->SetBrushColor(vcl::TColor{kMaterials[3].barColor});
  bCuZn->SetBrushColor(vcl::TColor{kMaterials[4].barColor});
  bAl->SetBrushColor(vcl::TColor{kMaterials[5].barColor});
  DoubleBuffered = true;
  SetColor(kWindowColor);
  // One degree is barely more than a pixel of travel: marks at the room temperature, freezing
  // and boiling points let a teacher find them without watching the readout.
  teplota->SetTickStyle(vcl::TTickStyle::tsManual);
  teplota->SetTick(20);
  teplota->SetTick(0);
  teplota->SetTick(100);
  // The commentary's words with their times in the recording: its captions, and for a screen
  // reader the whole text as the button's description.
  const std::span<const std::uint8_t> cues = vcl::FindResource("TITULKY1");
  // The resource is raw bytes with no promise of a terminating zero, so its size is passed along
  // with the pointer.
  std::vector<vcl::Cue> commentary =
      vcl::ReadCues({reinterpret_cast<const char*>(cues.data()), cues.size()});
  // The description has to be built first: the next statement moves the cues away.
  Image21->AccessibleDescription = vcl::CuesText(commentary);
  vcl::Application->Server().Captions().Set(*this, std::move(commentary));
  // The readouts write the user's separator unless their font cannot draw it (Pashto's U+066B
  // under ps_AF would show the missing-glyph box in every readout): then the comma the window
  // description's readouts are written with.
  const std::string& user = tarvelio::UserDecimalSeparator();
  const auto drawn = [&user](const TLabel* readout) { return vcl::HasGlyphs(readout->Font, user); };
  // The temperature readout is absent because FormatTemperature takes no separator.
  const TLabel* const readouts[] = {lFe,  lCu,  lZn,  lPb,  lCuZn,  lAl,
                                    DlFe, DlCu, DlZn, DlPb, DlCuZn, DlAl};
  // One choice serves all twelve readouts: if eleven fonts can draw the user's separator and one
  // cannot, all twelve get the comma, so the columns never mix two separators.
  separator_ = std::all_of(std::begin(readouts), std::end(readouts), drawn) ? user : kComma;
}

// A close request ends the program at once; nothing is asked and no close event runs.
void TForm1::FormCloseQuery(TObject*, bool&) {
  // std::exit does not return, so the bool is never written. Static destructors and exit handlers
  // still run, but objects on the stack are not destroyed.
  std::exit(0);
}

// Ends the process directly, without passing through FormCloseQuery.
void TForm1::Image1Click(TObject*) {
  std::exit(0);
}

// The position is read once, so bars, lengths and temperature all describe the same degree.
// Nothing is carried over from the previous call: a jump from 20 to 100 takes the same path as
// eighty single steps.
void TForm1::teplotaChange(TObject*) {
  const int t = teplota->Position();
  const RodState fe = ComputeRod(kMaterials[0], t);
  const RodState cu = ComputeRod(kMaterials[1], t);
  const RodState zn = ComputeRod(kMaterials[2], t);
  const RodState pb = ComputeRod(kMaterials[3], t);
  const RodState cuZn = ComputeRod(kMaterials[4], t);
  const RodState al = ComputeRod(kMaterials[5], t);

  // Each RodState carries two widths for the same rod, one for its a bar and one for its b bar.
  aFe->SetWidth(fe.overviewWidth);
  aCu->SetWidth(cu.overviewWidth);
  aZn->SetWidth(zn.overviewWidth);
  aPb->SetWidth(pb.overviewWidth);
  aCuZn->SetWidth(cuZn.overviewWidth);
  aAl->SetWidth(al.overviewWidth);

  bFe->SetWidth(fe.detailWidth);
  bCu->SetWidth(cu.detailWidth);
  bZn->SetWidth(zn.detailWidth);
  bPb->SetWidth(pb.detailWidth);
  bCuZn->SetWidth(cuZn.detailWidth);
  bAl->SetWidth(al.detailWidth);

  lFe->SetCaption(FormatMillimetres(fe.length, separator_));
  lCu->SetCaption(FormatMillimetres(cu.length, separator_));
  lZn->SetCaption(FormatMillimetres(zn.length, separator_));
  lPb->SetCaption(FormatMillimetres(pb.length, separator_));
  lCuZn->SetCaption(FormatMillimetres(cuZn.length, separator_));
  lAl->SetCaption(FormatMillimetres(al.length, separator_));

  DlFe->SetCaption(FormatMillimetres(fe.elongation, separator_));
  DlCu->SetCaption(FormatMillimetres(cu.elongation, separator_));
  DlZn->SetCaption(FormatMillimetres(zn.elongation, separator_));
  DlPb->SetCaption(FormatMillimetres(pb.elongation, separator_));
  DlCuZn->SetCaption(FormatMillimetres(cuZn.elongation, separator_));
  DlAl->SetCaption(FormatMillimetres(al.elongation, separator_));

  teplota_udaj->SetCaption(FormatTemperature(t));
}

// KomCer and Kom serve as stores for the two looks of the button. Leaving sets a fixed picture
// rather than a remembered one, so a repeated enter or leave does no harm.
void TForm1::Image21MouseEnter(TObject*) {
  Image21->SetPicture(KomCer->Picture);
}
void TForm1::Image21MouseLeave(TObject*) {
  Image21->SetPicture(Kom->Picture);
}
void TForm1::Image22MouseEnter(TObject*) {
  Image22->SetPicture(KomCerNop->Picture);
}
void TForm1::Image22MouseLeave(TObject*) {
  Image22->SetPicture(KomNop->Picture);
}

// The cues loaded in FormCreate carry times within this recording, so the two resources have to be
// changed together.
void TForm1::Image3Click(TObject*) {
  vcl::PlaySoundResource("AUDIO1");
}
// Called whether or not the commentary is playing: the form keeps no playing state of its own.
void TForm1::Image4Click(TObject*) {
  vcl::StopSound();
}
