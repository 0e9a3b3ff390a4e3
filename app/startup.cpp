/*
 * Sets up the application and passes the platform's decimal separator to the readouts before
 * creating either window.
 */
#include "app/startup.h"

#include <string>

#include "app/pozadi.h"
#include "model/readout_text.h"
#include "ui/main.h"
#include "vcl/application.h"

void PrepareApplication() {
  vcl::Application->Initialize();
  const std::string separator = vcl::TApplication::UserDecimalSeparator();
  // If empty, the readouts keep their current separator, by default the environment locale's or
  // ".".
  if (!separator.empty()) tarvelio::UseDecimalSeparator(separator);
  vcl::Application->Title = kApplicationTitle;
  vcl::Application->CreateForm(Form2);
  vcl::Application->CreateForm(Form1);
}
