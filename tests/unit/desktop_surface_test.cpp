// The desktop's own path to the screen, on SDL's dummy video driver: the layer composes into the
// window surface the platform lends and the platform shows it. What lands in the surface must be
// what the layer composes for the tests everywhere else.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "app/pozadi.h"
#include "ui/main.h"
#include "vcl/application.h"

namespace {

SDL_Window* OnlyWindow() {
  SDL_Window* found = nullptr;
  for (Uint32 id = 1; id < 64; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) found = window;
  }
  return found;
}

// Pixels of the window surface that differ from the canvas, counted over the whole screen.
int DifferingPixels(SDL_Surface& surface, const vcl::Canvas& expected) {
  int differing = 0;
  for (int y = 0; y < surface.h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(surface.pixels) + y * surface.pitch);
    for (int x = 0; x < surface.w; ++x) {
      if ((row[x] & 0xFFFFFF) != expected.Pixel(x, y).value) ++differing;
    }
  }
  return differing;
}

TEST(DesktopSurface, HoldsWhatTheLayerComposesAtStartAndAfterAChange) {
  ASSERT_STREQ(std::getenv("SDL_VIDEODRIVER"), "dummy");
  vcl::TApplication app;
  vcl::TApplication* saved = vcl::Application;
  vcl::Application = &app;
  app.Initialize();
  app.Title = "Lumiraks - Tarvelio";
  app.CreateForm(Form2);
  app.CreateForm(Form1);
  app.MainForm()->Show();
  app.Server().PaintForms();
  SDL_Window* window = OnlyWindow();
  ASSERT_NE(window, nullptr);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->format->format, SDL_PIXELFORMAT_RGB888);
  EXPECT_EQ(app.Server().Screen(), (vcl::Rect{0, 0, surface->w, surface->h}));

  for (const bool afterEnd : {false, true}) {
    SCOPED_TRACE(afterEnd ? "after End" : "at start");
    if (afterEnd) {
      vcl::platform::Event end;
      end.type = vcl::platform::EventType::KeyDown;
      end.key = vcl::Key::End;
      app.HandleEvent(end);
      app.Server().PaintForms();  // only what changed goes to the surface
      ASSERT_EQ(Form1->teplota->Position(), 350);
    }
    vcl::Canvas expected(app.Server().Screen().width, app.Server().Screen().height,
                         vcl::Xrgb{0x123456});
    app.Server().ComposeScreen(expected);
    EXPECT_EQ(DifferingPixels(*surface, expected), 0);
    EXPECT_EQ(expected.Pixel(Form1->Left, Form1->Top), vcl::Xrgb{0xF7F7EF});
  }
  vcl::Application = saved;
  Form1 = nullptr;
  Form2 = nullptr;
}

}  // namespace
