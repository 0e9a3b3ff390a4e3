#pragma once

// The main window built from its stored description, painted into a canvas and driven with
// synthetic input: no display involved. Shared by the render and event tests.
#include <gtest/gtest.h>

#include <chrono>

#include "ui/main.h"
#include "vcl/application.h"

constexpr vcl::Xrgb kWindowColour = 0xF7F7EF;
constexpr int kRowTop[] = {88, 147, 206, 266, 325, 384};  // Fe, Cu, Zn, Pb, CuZn, Al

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
