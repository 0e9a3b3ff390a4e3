// Renders the program's first frame on a screen of a given size at a given default scale into
// a PPM file, with no display: the end-to-end suite compares the real screen with it.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>

#include "app/pozadi.h"
#include "app/startup.h"
#include "ui/main.h"
#include "vcl/application.h"

namespace {

bool WritePpm(const vcl::Canvas& canvas, const char* path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << canvas.Width() << ' ' << canvas.Height() << "\n255\n";
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const vcl::Xrgb p = canvas.Pixel(x, y);
      const char rgb[] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8),
                          static_cast<char>(p)};
      out.write(rgb, 3);
    }
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: render_screen WIDTH HEIGHT SCALE OUT.ppm\n";
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  const double scale = std::strtod(argv[3], nullptr);
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || !(scale > 0)) {
    std::cerr << "render_screen: bad size or scale\n";
    return 2;
  }
  try {
    vcl::platform::Event resized;
    resized.type = vcl::platform::EventType::ScreenResized;
    resized.width = width;
    resized.height = height;
    vcl::Application->HandleEvent(resized);
    vcl::Application->SetDefaultScale(scale);
    vcl::Application->Title = kApplicationTitle;
    vcl::Application->CreateForm(Form2);
    vcl::Application->CreateForm(Form1);
    vcl::Application->MainForm()->Show();  // what the event loop does first
    vcl::Application->PaintForms();
    vcl::Canvas screen(width, height);
    vcl::Application->ComposeScreen(screen);
    if (!WritePpm(screen, argv[4])) {
      std::cerr << "render_screen: cannot write " << argv[4] << '\n';
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "render_screen: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
