#pragma once

// The main window built from its stored description, painted into a canvas and driven with
// synthetic input: no display involved. Shared by the render and event tests.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <variant>

#include "ui/main.h"
#include "vcl/application.h"
#include "vcl/form_description.h"
#include "vcl/resources.h"

constexpr vcl::Xrgb kWindowColour{0xF7F7EF};

// The tops of the six bar rows (Fe, Cu, Zn, Pb, CuZn, Al) where the window description places
// the overview bars: read from its text, not from the loaded form, so that a loader misplacing
// a control still shows in the pictures. A row not found stays -1 and fails every check on it.
inline const std::array<int, 6>& RowTops() {
  static const std::array<int, 6> tops = [] {
    std::array<int, 6> found;
    found.fill(-1);
    constexpr std::string_view kBars[] = {"aFe", "aCu", "aZn", "aPb", "aCuZn", "aAl"};
    const vcl::ObjectNode form = vcl::ParseFormDescription(vcl::FindResource("TFORM1"));
    for (std::size_t row = 0; row < found.size(); ++row) {
      for (const vcl::ObjectNode& control : form.children) {
        if (control.name != kBars[row]) continue;
        for (const vcl::PropertyNode& property : control.properties) {
          const auto* top = std::get_if<std::int64_t>(&property.value);
          if (property.name == "Top" && top != nullptr) found[row] = static_cast<int>(*top);
        }
      }
    }
    return found;
  }();
  return tops;
}

class MainWindowFixture : public ::testing::Test {
 protected:
  MainWindowFixture() { form.Create(); }

  vcl::Canvas Paint() {
    vcl::Canvas canvas(800, 600);
    form.PaintTo(canvas);
    return canvas;
  }

  void Press(vcl::Key key) {
    form.KeyDown(key, false);
    form.KeyUp(key);
  }

  static vcl::TApplication::Clock::time_point Later(int ms) {
    return vcl::TApplication::Clock::now() + std::chrono::milliseconds(ms);
  }

  TForm1 form;
};
