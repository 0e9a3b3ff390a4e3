#include "app/pozadi.h"

#include "ui/main.h"
#include "vcl/form_loader.h"

TForm2* Form2 = nullptr;

void TForm2::DeclarePublished(vcl::Publisher& publisher) {
  publisher.Method("FormActivate", this, &TForm2::FormActivate);
}

// Whenever the backdrop comes forward (at start, or a click on the black area), the main
// window goes back in front of it with the keyboard.
void TForm2::FormActivate(vcl::TObject*) {
  Form1->Show();
  Form1->SetFocus();
}
