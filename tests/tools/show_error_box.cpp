// The platform's X error box on its own, for the end-to-end suite to look at on screens of any
// depth (the program itself shows it only when a start fails, which a screen it can draw on
// never does): show_error_box TITLE MESSAGE. Exit status 0 once it was answered, 1 when no
// display could be opened.
#include <cstdio>

#include "vcl/platform/x11/x11_error_box.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: show_error_box TITLE MESSAGE\n", stderr);
    return 2;
  }
  return vcl::platform::x11::ShowErrorBox(argv[1], argv[2]) ? 0 : 1;
}
