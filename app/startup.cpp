#include "app/startup.h"

#include "app/pozadi.h"
#include "ui/main.h"
#include "vcl/application.h"

void PrepareApplication() {
  vcl::Application->Initialize();
  vcl::Application->Title = kApplicationTitle;
  vcl::Application->CreateForm(Form2);
  vcl::Application->CreateForm(Form1);
}
