#pragma once

#include "vcl/form.h"

// The black backdrop that hides the desktop behind the main window.
class TForm2 : public vcl::TForm {
 public:
  TForm2() : TForm("TForm2") {}
  void FormActivate(vcl::TObject* Sender);

 protected:
  void DeclarePublished(vcl::Publisher& publisher) override;
};

extern TForm2* Form2;
