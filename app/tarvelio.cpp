#include <exception>

#include "app/pozadi.h"
#include "ui/main.h"
#include "vcl/application.h"
#include "vcl/exception.h"

using vcl::Application;

int main() {
  try {
    Application->Initialize();
    Application->Title = "Lumiraks - Tarvelio";
    Application->CreateForm(Form2);
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const std::exception& e) {
    // A program that could not start must not look as if it ran.
    Application->ShowException(e);
    return 1;
  }
  return 0;
}
