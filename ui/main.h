#pragma once

#include <string>

#include "ui/Obrazky.h"
#include "vcl/form.h"
#include "vcl/image.h"
#include "vcl/label.h"
#include "vcl/shape.h"
#include "vcl/trackbar.h"

using vcl::TImage;
using vcl::TLabel;
using vcl::TObject;
using vcl::TShape;
using vcl::TTrackBar;

// The main window: six rods, the temperature slider, the commentary buttons.
class TForm1 : public vcl::TForm {
 public:
  TForm1();

  // Overview bars, detail bars, length and elongation readouts, in the material table's order.
  TShape *aFe{}, *aCu{}, *aZn{}, *aPb{}, *aCuZn{}, *aAl{};
  TShape *bFe{}, *bCu{}, *bZn{}, *bPb{}, *bCuZn{}, *bAl{};
  TLabel *lFe{}, *lCu{}, *lZn{}, *lPb{}, *lCuZn{}, *lAl{};
  TLabel *DlFe{}, *DlCu{}, *DlZn{}, *DlPb{}, *DlCuZn{}, *DlAl{};
  TTrackBar* teplota{};
  TLabel* teplota_udaj{};
  TLabel* Label1{};
  TImage* Image1{};  // close icon
  // Pictures of the commentary buttons: never shown, only copied into the buttons.
  TImage *Kom{}, *KomCer{}, *KomNop{}, *KomCerNop{};
  TImage2 *Image21{}, *Image22{};

  void FormCreate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void teplotaChange(TObject* Sender);
  void Image1Click(TObject* Sender);
  void Image21MouseEnter(TObject* Sender);
  void Image21MouseLeave(TObject* Sender);
  void Image22MouseEnter(TObject* Sender);
  void Image22MouseLeave(TObject* Sender);
  void Image3Click(TObject* Sender);
  void Image4Click(TObject* Sender);

  static constexpr vcl::TColor kWindowColor{0xEFF7F7};

 protected:
  void DeclarePublished(vcl::Publisher& publisher) override;

 private:
  std::string separator_ = ",";  // the readouts' decimal separator
};

extern TForm1* Form1;
