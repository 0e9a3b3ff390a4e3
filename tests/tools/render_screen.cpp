// Renders the program's first frame on a screen of a given size at a given default scale into
// a PPM file, with no display: the end-to-end suite compares the real screen with it. Keys named
// after the file are pressed and released on the main window first, so later states can be
// compared too.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <string_view>

#include "app/pozadi.h"
#include "app/startup.h"
#include "ui/main.h"
#include "vcl/application.h"
#include "vcl/input.h"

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

std::optional<vcl::Key> KeyNamed(std::string_view name) {
  struct Entry {
    std::string_view name;
    vcl::Key key;
  };
  static constexpr Entry kKeys[] = {
      {"Left", vcl::Key::Left}, {"Right", vcl::Key::Right},   {"Up", vcl::Key::Up},
      {"Down", vcl::Key::Down}, {"PageUp", vcl::Key::PageUp}, {"PageDown", vcl::Key::PageDown},
      {"Home", vcl::Key::Home}, {"End", vcl::Key::End},       {"Tab", vcl::Key::Tab},
  };
  for (const Entry& entry : kKeys) {
    if (entry.name == name) return entry.key;
  }
  return std::nullopt;
}

void Press(vcl::Key key) {
  vcl::platform::Event event;
  event.key = key;
  event.type = vcl::platform::EventType::KeyDown;
  vcl::Application->HandleEvent(event);
  event.type = vcl::platform::EventType::KeyUp;
  vcl::Application->HandleEvent(event);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: render_screen WIDTH HEIGHT SCALE OUT.ppm [KEY...]\n"
                 "  KEY: Left Right Up Down PageUp PageDown Home End Tab\n";
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  const double scale = std::strtod(argv[3], nullptr);
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || !(scale > 0)) {
    std::cerr << "render_screen: bad size or scale\n";
    return 2;
  }
  for (int i = 5; i < argc; ++i) {
    if (!KeyNamed(argv[i])) {
      std::cerr << "render_screen: unknown key " << argv[i] << '\n';
      return 2;
    }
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
    for (int i = 5; i < argc; ++i) Press(*KeyNamed(argv[i]));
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
