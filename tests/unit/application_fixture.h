#pragma once

// Both forms as layers of one screen on an application of their own, started as the entry and
// the event loop do it, and driven with the events the platform sends: no display involved.
// Shared by the surface and scale tests.
#include <gtest/gtest.h>

#include <optional>

#include "app/pozadi.h"
#include "app/startup.h"
#include "ui/main.h"
#include "vcl/application.h"

class ApplicationFixture : public ::testing::Test {
 protected:
  struct ScreenSize {
    int width, height;
  };

  // The display's size and the desktop's scale as the platform tells them before the forms are
  // made; left out, the application's own.
  explicit ApplicationFixture(std::optional<ScreenSize> screen = std::nullopt,
                              std::optional<double> defaultScale = std::nullopt) {
    vcl::Application = &app;
    app.Title = kApplicationTitle;
    if (screen) Resize(screen->width, screen->height);
    if (defaultScale) app.Server().SetDefaultScale(*defaultScale);
    app.CreateForm(Form2);
    app.CreateForm(Form1);
    app.MainForm()->Show();  // what the loop does first
    app.Server().PaintForms();
  }

  void Send(const vcl::platform::Event& event) { app.HandleEvent(event); }
  void Send(vcl::platform::EventType type, vcl::Point at = {}, vcl::Key key = vcl::Key::Other) {
    vcl::platform::Event event;
    event.type = type;
    event.position = at;
    event.key = key;
    Send(event);
  }
  void Move(vcl::Point at) { Send(vcl::platform::EventType::MouseMove, at); }
  void Click(vcl::Point at) {
    Send(vcl::platform::EventType::MouseDown, at);
    Send(vcl::platform::EventType::MouseUp, at);
  }
  void Press(vcl::Key key, bool ctrl = false) {
    vcl::platform::Event event;
    event.key = key;
    event.ctrl = ctrl;
    event.type = vcl::platform::EventType::KeyDown;
    Send(event);
    event.type = vcl::platform::EventType::KeyUp;
    Send(event);
  }
  void Wheel(int notches, bool ctrl) {
    vcl::platform::Event event;
    event.type = vcl::platform::EventType::MouseWheel;
    event.wheel = notches;
    event.ctrl = ctrl;
    Send(event);
  }
  void Resize(int width, int height) {
    vcl::platform::Event event;
    event.type = vcl::platform::EventType::ScreenResized;
    event.width = width;
    event.height = height;
    Send(event);
  }

  // The screen as the surface would show it, over a colour nothing draws.
  vcl::Canvas Screen() {
    app.Server().PaintForms();
    vcl::Canvas screen(app.Server().Screen().width, app.Server().Screen().height,
                       vcl::Xrgb{0x123456});
    app.Server().ComposeScreen(screen);
    return screen;
  }
  vcl::Point MainOrigin() const { return {Form1->Left, Form1->Top}; }
  vcl::Point OnScreen(vcl::Point client) const {
    return {Form1->Left + client.x, Form1->Top + client.y};
  }
  vcl::Rect MainOnScreen() const { return vcl::WindowServer::BoundsOf(*Form1); }

  struct RestoreApplication {
    vcl::TApplication* saved = vcl::Application;
    ~RestoreApplication() {
      vcl::Application = saved;
      Form1 = nullptr;
      Form2 = nullptr;
    }
  } restore;  // after `app` is gone, whose forms still tell it while they are destroyed
  vcl::TApplication app;
};
