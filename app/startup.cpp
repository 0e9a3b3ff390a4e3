#include "app/startup.h"

#include <string>

#include "app/pozadi.h"
#include "model/readout_text.h"
#include "ui/main.h"
#include "vcl/application.h"

void PrepareApplication() {
  // Before anything else takes memory: glibc maps its whole locale archive (6 MB) to read the
  // user's separator, and where that mapping finds no room in the address space it says there is
  // no such locale, so the readouts would quietly fall back to ".". Read first, a tight limit
  // ends in the out-of-memory report instead, as it does wherever else memory runs out.
  tarvelio::UserDecimalSeparator();
  vcl::Application->Initialize();
  const std::string separator = vcl::TApplication::UserDecimalSeparator();
  if (!separator.empty()) tarvelio::UseDecimalSeparator(separator);
  vcl::Application->Title = kApplicationTitle;
  vcl::Application->CreateForm(Form2);
  vcl::Application->CreateForm(Form1);
}
