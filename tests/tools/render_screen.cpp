// Renders the program's first frame on a screen of a given size at a given default scale into
// a PPM file, with no display: the end-to-end suite compares the real screen with it. Keys named
// after the file are pressed and released on the main window first, so later states can be
// compared too; among them, sound=MS shows the screen as it is that far into the commentary
// (with the captions on, after C, its caption).
//
// With --layout it prints instead where the main window's controls are, as JSON, read from the
// loaded window: the end-to-end and browser checks aim at the controls from this, so a control
// moved in the window description moves their pointer and their pixel areas with it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/pozadi.h"
#include "app/startup.h"
#include "model/material.h"
#include "ui/main.h"
#include "vcl/application.h"
#include "vcl/form_description.h"
#include "vcl/input.h"
#include "vcl/resources.h"
#include "vcl/trackbar.h"

namespace {

bool WritePpm(const vcl::Canvas& canvas, const char* path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << canvas.Width() << ' ' << canvas.Height() << "\n255\n";
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const vcl::Xrgb p = canvas.Pixel(x, y);
      const char rgb[] = {static_cast<char>(p.value >> 16), static_cast<char>(p.value >> 8),
                          static_cast<char>(p.value)};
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
      {"C", vcl::Key::C},
  };
  for (const Entry& entry : kKeys) {
    if (entry.name == name) return entry.key;
  }
  return std::nullopt;
}

// "sound=MS": the commentary that far from its start.
std::optional<int> SoundAt(std::string_view word) {
  constexpr std::string_view kPrefix = "sound=";
  if (!word.starts_with(kPrefix)) return std::nullopt;
  const std::string digits(word.substr(kPrefix.size()));
  char* end = nullptr;
  const long ms = std::strtol(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0' || ms < 0 || ms > 3600000) return std::nullopt;
  return static_cast<int>(ms);
}

void Press(vcl::Key key) {
  vcl::platform::Event event;
  event.key = key;
  event.type = vcl::platform::EventType::KeyDown;
  vcl::Application->HandleEvent(event);
  event.type = vcl::platform::EventType::KeyUp;
  vcl::Application->HandleEvent(event);
}

std::string Json(const vcl::Rect& r) {
  return "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.width) + ", " + std::to_string(r.height) + "]";
}

// Names and classes are identifiers of the description, which need no escaping.
std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// The class each control was created as, by name, from the description the form was loaded
// from: the layer keeps no class name on a control.
void CollectClasses(const vcl::ObjectNode& node, std::map<std::string, std::string>& classes) {
  for (const vcl::ObjectNode& child : node.children) {
    classes[child.name] = child.className;
    CollectClasses(child, classes);
  }
}

// The slider's channel and thumb in client coordinates, and the column of the thumb's centre at
// every value from Min to Max, as the slider itself places it: the checks aim the pointer and
// read the thumb there without repeating the slider's arithmetic.
void PrintSlider(const vcl::TTrackBar& slider) {
  const auto client = [&](const vcl::Rect& r) { return r.Translated(slider.Left(), slider.Top()); };
  const vcl::Rect thumb = slider.ThumbRect();
  std::cout << ", \"min\": " << slider.Min() << ", \"max\": " << slider.Max()
            << ", \"position\": " << slider.Position()
            << ", \"channel\": " << Json(client(slider.ChannelRect())) << ", \"thumb\": ["
            << thumb.width << ", " << thumb.height << "]"
            << ", \"thumb_rect\": " << Json(client(thumb)) << ", \"thumb_centres\": [";
  for (int value = slider.Min(); value <= slider.Max(); ++value) {
    std::cout << (value == slider.Min() ? "" : ", ") << slider.Left() + slider.ThumbCentreAt(value);
  }
  std::cout << "]";
}

// Each rod's two bars, in the material table's order (the rows from top to bottom), with the
// row through each bar's middle, where the checks read how wide it is drawn.
void PrintBars(const TForm1& form) {
  struct Kind {
    const char* name;
    const char* prefix;  // of the bar's control name, before the material's key
  };
  static constexpr Kind kKinds[] = {{"overview", "a"}, {"detail", "b"}};
  std::cout << "  \"bars\": [";
  const char* separator = "\n";
  for (const tarvelio::Material& material : tarvelio::kMaterials) {
    std::cout << separator << "    {\"rod\": " << Quoted(material.key);
    for (const Kind& kind : kKinds) {
      const std::string name = kind.prefix + std::string(material.key);
      const vcl::TControl* bar = form.FindControl(name);
      if (bar == nullptr) throw std::runtime_error("the main window has no bar " + name);
      const vcl::Rect r = bar->BoundsRect();
      std::cout << ", " << Quoted(kind.name) << ": {\"name\": " << Quoted(name)
                << ", \"rect\": " << Json(r) << ", \"row\": " << r.top + r.height / 2 << "}";
    }
    std::cout << "}";
    separator = ",\n";
  }
  std::cout << "\n  ]\n";
}

// The main window as loaded (pictures and labels sized to their contents), in design pixels.
// Controls keep the painting order, bottom first.
int PrintLayout() {
  vcl::Application->Title = kApplicationTitle;
  vcl::Application->CreateForm(Form2);
  vcl::Application->CreateForm(Form1);
  std::string resource = Form1->ClassName();
  std::transform(resource.begin(), resource.end(), resource.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const vcl::ObjectNode description = vcl::ParseFormDescription(vcl::FindResource(resource));
  std::map<std::string, std::string> classes;
  CollectClasses(description, classes);

  std::cout << "{\n  \"form\": {\"name\": " << Quoted(description.name)
            << ", \"class\": " << Quoted(Form1->ClassName())
            << ", \"client\": " << Json({0, 0, Form1->ClientWidth(), Form1->ClientHeight()})
            << "},\n"
            << "  \"controls\": [";
  const char* separator = "\n";
  for (const auto& control : Form1->Controls()) {
    std::cout << separator << "    {\"name\": " << Quoted(control->Name)
              << ", \"class\": " << Quoted(classes[control->Name])
              << ", \"rect\": " << Json(control->BoundsRect())
              << ", \"visible\": " << (control->Visible() ? "true" : "false");
    if (const auto* slider = dynamic_cast<const vcl::TTrackBar*>(control.get())) {
      PrintSlider(*slider);
    }
    std::cout << "}";
    separator = ",\n";
  }
  std::cout << "\n  ],\n";
  PrintBars(*Form1);
  std::cout << "}\n";
  return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--layout") {
    try {
      return PrintLayout();
    } catch (const std::exception& e) {
      std::cerr << "render_screen: " << e.what() << '\n';
      return 1;
    }
  }
  if (argc < 5) {
    std::cerr << "usage: render_screen WIDTH HEIGHT SCALE OUT.ppm [KEY...]\n"
                 "       render_screen --layout\n"
                 "  KEY: Left Right Up Down PageUp PageDown Home End Tab C, or sound=MS\n";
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
    if (!KeyNamed(argv[i]) && !SoundAt(argv[i])) {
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
    vcl::Application->Server().SetDefaultScale(scale);
    vcl::Application->Title = kApplicationTitle;
    vcl::Application->CreateForm(Form2);
    vcl::Application->CreateForm(Form1);
    vcl::Application->MainForm()->Show();  // what the event loop does first
    for (int i = 5; i < argc; ++i) {
      if (const std::optional<int> ms = SoundAt(argv[i])) {
        vcl::Application->Server().Captions().SetSoundClock([ms] { return ms; });
      } else {
        Press(*KeyNamed(argv[i]));
      }
    }
    vcl::Application->Server().PaintForms();
    vcl::Canvas screen(width, height);
    vcl::Application->Server().ComposeScreen(screen);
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
