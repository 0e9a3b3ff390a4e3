#include <exception>

#include "app/startup.h"
#include "vcl/application.h"

using vcl::Application;

int main() {
  try {
    PrepareApplication();
    Application->Run();
  } catch (const std::exception& e) {
    // A program that could not start must not look as if it ran.
    Application->ShowException(e);
    return 1;
  }
  return 0;
}
