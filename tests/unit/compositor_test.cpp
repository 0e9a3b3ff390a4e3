// Both forms as layers of one screen, driven through the application with the events the
// platform sends, and the screen composed as the surface would show it: no display involved.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/pozadi.h"
#include "application_fixture.h"
#include "ui/main.h"
#include "vcl/application.h"
#include "vcl/compositor.h"

namespace {

using vcl::Canvas;
using vcl::Point;
using vcl::Rect;
using vcl::Xrgb;
using vcl::platform::Event;
using vcl::platform::EventType;

constexpr Xrgb kWindow{0xF7F7EF};
constexpr Xrgb kBlack{0x000000};

// Layers are split so that every pixel comes from the topmost layer over it, once.
TEST(Compositor, EachPixelComesOnceFromTheTopmostLayer) {
  Canvas picture(4, 3, Xrgb{0x123456});
  picture.FillRect({0, 0, 1, 1}, Xrgb{0xABCDEF});
  const vcl::Layer layers[] = {
      {{0, 0, 10, 8}, nullptr, Xrgb{0x000000}},   // a backdrop
      {{2, 2, 4, 3}, &picture, Xrgb{0}},          // a window on it
      {{5, 1, 3, 3}, nullptr, Xrgb{0x00FF00}},    // overlapping the window's right edge
      {{20, 20, 5, 5}, nullptr, Xrgb{0xFF0000}},  // off the area
  };
  const Rect area{1, 1, 8, 6};
  int covered = 0;
  std::vector<std::vector<int>> hits(8, std::vector<int>(10, 0));
  for (const vcl::LayerPart& part : vcl::VisibleParts(layers, area)) {
    ASSERT_FALSE(part.area.Empty());
    EXPECT_EQ(part.area.Intersected(layers[part.layer].bounds), part.area);
    covered += part.area.width * part.area.height;
    for (int y = part.area.top; y < part.area.Bottom(); ++y) {
      for (int x = part.area.left; x < part.area.Right(); ++x) ++hits[y][x];
    }
  }
  EXPECT_EQ(covered, area.width * area.height);  // with the count per pixel: each exactly once
  for (int y = area.top; y < area.Bottom(); ++y) {
    for (int x = area.left; x < area.Right(); ++x) EXPECT_EQ(hits[y][x], 1) << x << "," << y;
  }

  Canvas screen(10, 8, Xrgb{0x777777});
  const Rect areas[] = {area};
  vcl::Compose(vcl::PixelsOf(screen), layers, areas);
  struct Case {
    Point at;
    Xrgb colour;
  };
  const Case cases[] = {
      {{0, 0}, 0x777777},                      // outside the area: untouched
      {{1, 1}, kBlack},   {{2, 2}, 0xABCDEF},  // the picture's own (0, 0)
      {{4, 4}, 0x123456}, {{5, 2}, 0x00FF00},  // the top layer over the picture
      {{7, 3}, 0x00FF00}, {{8, 6}, kBlack},   {{9, 7}, 0x777777},
  };
  for (const Case& c : cases)
    EXPECT_EQ(screen.Pixel(c.at.x, c.at.y), c.colour) << c.at.x << "," << c.at.y;
}

// A page's canvas takes the bytes R, G, B, A. Composed in that order into rows wider than the
// screen, every pixel holds the layer's colour in those bytes, opaque, and nothing past a row's
// end is written.
TEST(Compositor, ComposesInTheCanvasByteOrderWhereThePlatformAsksForIt) {
  Canvas picture(4, 3, Xrgb{0x123456});
  picture.FillRect({1, 1, 2, 1}, Xrgb{0xFF8001});
  const vcl::Layer layers[] = {{{0, 0, 10, 8}, nullptr, Xrgb{0x0A0B0C}},
                               {{2, 2, 4, 3}, &picture, Xrgb{0}}};
  const Rect whole[] = {{0, 0, 10, 8}};
  Canvas expected(10, 8);
  vcl::Compose(vcl::PixelsOf(expected), layers, whole);

  constexpr int kStride = 12;
  constexpr std::uint32_t kUntouched = 0xDEADBEEF;
  std::vector<std::uint32_t> rgba(kStride * 8, kUntouched);
  vcl::Compose({rgba.data(), 10, 8, kStride, vcl::platform::PixelBuffer::Order::Rgba}, layers,
               whole);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < kStride; ++x) {
      const std::uint32_t value = rgba[y * kStride + x];
      if (x >= 10) {
        EXPECT_EQ(value, kUntouched) << x << "," << y;
        continue;
      }
      std::array<unsigned char, 4> bytes{};
      std::memcpy(bytes.data(), &value, bytes.size());
      const Xrgb want = expected.Pixel(x, y);
      const std::array<unsigned char, 4> wantBytes{static_cast<unsigned char>(want.value >> 16),
                                                   static_cast<unsigned char>(want.value >> 8),
                                                   static_cast<unsigned char>(want.value), 0xFF};
      EXPECT_EQ(bytes, wantBytes) << x << "," << y;
    }
  }
  EXPECT_EQ(expected.Pixel(3, 3), Xrgb{0xFF8001});  // the picture's own colours are among them
  EXPECT_EQ(expected.Pixel(0, 0), Xrgb{0x0A0B0C});
}

// The page composes an area a band of rows at a time into a buffer as small as the band, whose
// first pixel is the screen's at the band's top left corner: put back together, the bands are
// the area as composed whole, for bands cut through the picture and the layer over it, and
// nothing is written past a band's buffer.
TEST(Compositor, ComposesAnAreaBandByBandAsWhole) {
  Canvas picture(5, 4, Xrgb{0x123456});
  picture.FillRect({1, 1, 3, 2}, Xrgb{0xFF8001});
  const vcl::Layer layers[] = {{{0, 0, 12, 10}, nullptr, Xrgb{0x0A0B0C}},
                               {{2, 3, 5, 4}, &picture, Xrgb{0}},
                               {{5, 5, 4, 4}, nullptr, Xrgb{0x00FF00}}};
  const Rect area{1, 2, 9, 7};
  Canvas whole(12, 10, Xrgb{0x777777});
  vcl::Compose(vcl::PixelsOf(whole), layers, std::span<const Rect>(&area, 1));

  for (const int rows : {1, 2, 3, 7}) {
    Canvas banded(12, 10, Xrgb{0x777777});
    for (int top = area.top; top < area.Bottom(); top += rows) {
      const Rect part{area.left, top, area.width, std::min(rows, area.Bottom() - top)};
      constexpr std::uint32_t kPast = 0xDEADBEEF;
      std::vector<std::uint32_t> band(static_cast<std::size_t>(part.width * part.height) + 1,
                                      kPast);
      vcl::Compose({band.data(),
                    part.width,
                    part.height,
                    part.width,
                    vcl::platform::PixelBuffer::Order::Xrgb,
                    {part.left, part.top}},
                   layers, std::span<const Rect>(&part, 1));
      EXPECT_EQ(band.back(), kPast) << "rows " << rows << " from " << top;
      for (int y = 0; y < part.height; ++y) {
        for (int x = 0; x < part.width; ++x) {
          banded.FillRect({part.left + x, part.top + y, 1, 1}, Xrgb{band[y * part.width + x]});
        }
      }
    }
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(banded.Pixel(x, y), whole.Pixel(x, y))
            << "rows " << rows << " at " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(whole.Pixel(3, 4), Xrgb{0xFF8001});  // the bands crossed the picture's own colours
  EXPECT_EQ(whole.Pixel(6, 6), Xrgb{0x00FF00});
}

// Where the surface shows a colour by itself (an X window's background), the parts that show
// nothing but that colour are left to it: each pixel of the areas falls in one part, among the
// plain ones exactly where its topmost layer is a canvas-less layer of that colour (a picture's
// pixel of the same colour is not), and the background under the other parts composed is the
// screen composed whole.
TEST(Compositor, LeavesThePartsOfTheBackgroundColourOutOfWhatItComposes) {
  Canvas picture(4, 3, Xrgb{0x123456});
  picture.FillRect({0, 0, 1, 1}, kBlack);
  const vcl::Layer layers[] = {
      {{0, 0, 10, 8}, nullptr, kBlack},         // the backdrop
      {{2, 2, 4, 3}, &picture, Xrgb{0}},        // a window with a black pixel of its own
      {{5, 1, 3, 3}, nullptr, Xrgb{0x00FF00}},  // over the window's right edge
      {{7, 5, 2, 2}, nullptr, kBlack},          // a black layer higher up
  };
  const Rect areas[] = {{1, 1, 8, 6}, {0, 7, 3, 1}};
  auto topmost = [&layers](int x, int y) {
    for (std::size_t i = std::size(layers); i-- > 0;) {
      if (layers[i].bounds.Contains({x, y})) return &layers[i];
    }
    return static_cast<const vcl::Layer*>(nullptr);
  };
  for (const Xrgb background : {kBlack, Xrgb{0x00FF00}, Xrgb{0x123456}}) {
    SCOPED_TRACE(background.value);
    const vcl::ColourSplit split = vcl::SplitOffColour(layers, areas, background);
    std::vector<std::vector<int>> plain(8, std::vector<int>(10, 0));
    std::vector<std::vector<int>> other(8, std::vector<int>(10, 0));
    for (const auto& [parts, hits] : {std::pair{&split.plain, &plain}, {&split.other, &other}}) {
      for (const Rect& part : *parts) {
        ASSERT_FALSE(part.Empty());
        for (int y = part.top; y < part.Bottom(); ++y) {
          for (int x = part.left; x < part.Right(); ++x) ++(*hits)[y][x];
        }
      }
    }
    Canvas shown(10, 8, Xrgb{0x777777});
    for (const Rect& part : split.plain) shown.FillRect(part, background);
    vcl::Compose(vcl::PixelsOf(shown), layers, split.other);
    Canvas whole(10, 8, Xrgb{0x777777});
    vcl::Compose(vcl::PixelsOf(whole), layers, areas);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 10; ++x) {
        const bool inAreas = std::any_of(std::begin(areas), std::end(areas), [x, y](const Rect& a) {
          return a.Contains({x, y});
        });
        const vcl::Layer* top = topmost(x, y);
        const bool plainHere = top->canvas == nullptr && top->fill == background;
        EXPECT_EQ(plain[y][x], inAreas && plainHere ? 1 : 0) << x << "," << y;
        EXPECT_EQ(other[y][x], inAreas && !plainHere ? 1 : 0) << x << "," << y;
        EXPECT_EQ(shown.Pixel(x, y), whole.Pixel(x, y)) << x << "," << y;
      }
    }
  }
}

// The program's start on an application of its own, at the application's own screen size.
class Surface : public ApplicationFixture {
 protected:
  // The main window in front, active, with the slider taking the keys.
  void ExpectMainWindowInFront() {
    ASSERT_FALSE(app.Server().ZOrder().empty());
    EXPECT_EQ(app.Server().ZOrder().back(), Form1);
    EXPECT_EQ(app.Server().Active(), Form1);
    EXPECT_EQ(Form1->ActiveControl(), Form1->teplota);
  }

  // Every pixel of the main window's place shows its frame; everything around it is black.
  void ExpectComposedScreen(const Canvas& screen) {
    const Canvas* frame = app.Server().FrameOf(*Form1);
    ASSERT_NE(frame, nullptr);
    const Point o = MainOrigin();
    int wrong = 0;
    for (int y = 0; y < screen.Height(); ++y) {
      for (int x = 0; x < screen.Width(); ++x) {
        const bool inMain = x >= o.x && x < o.x + Form1->ScaledWidth() && y >= o.y &&
                            y < o.y + Form1->ScaledHeight();
        const Xrgb want = inMain ? frame->Pixel(x - o.x, y - o.y) : kBlack;
        if (screen.Pixel(x, y) != want && ++wrong <= 3) {
          ADD_FAILURE() << "screen pixel " << x << "," << y << " is " << std::hex
                        << screen.Pixel(x, y).value << ", expected " << want.value;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(Surface, StartsWithTheMainWindowCentredOverABlackBackdropThatHasNoCanvas) {
  EXPECT_EQ(app.Server().ZOrder(), (std::vector<vcl::TForm*>{Form2, Form1}));
  ExpectMainWindowInFront();
  EXPECT_EQ(MainOrigin(), (Point{112, 84}));
  EXPECT_EQ(Form2->ClientWidth(), 1024);
  EXPECT_EQ(Form2->ClientHeight(), 768);
  EXPECT_EQ(app.Server().FrameOf(*Form2), nullptr);  // filled, never stored
  const Canvas screen = Screen();
  EXPECT_EQ(screen.Pixel(112, 84), kWindow);
  EXPECT_EQ(screen.Pixel(911, 683), kWindow);
  ExpectComposedScreen(screen);
}

// A press on the black area activates the backdrop, whose handler puts the main window back in
// front with the keyboard before anything is composed.
TEST_F(Surface, APressOnTheBlackAreaLeavesTheMainWindowInFrontWithTheKeyboard) {
  int activations = 0;
  const vcl::TNotifyEvent activate = Form2->OnActivate;
  Form2->OnActivate = [&](vcl::TObject* sender) {
    ++activations;
    activate(sender);
  };
  const Canvas before = Screen();
  for (const Point black : {Point{5, 5}, Point{1023, 767}, Point{111, 400}, Point{500, 684}}) {
    SCOPED_TRACE(::testing::Message() << black.x << "," << black.y);
    Send(EventType::MouseDown, black);
    ExpectMainWindowInFront();  // already before the release and before any composing
    Send(EventType::MouseUp, black);
    ExpectMainWindowInFront();
  }
  EXPECT_EQ(activations, 4);
  const Canvas after = Screen();
  EXPECT_TRUE(std::equal(before.Data(), before.Data() + 1024 * 768, after.Data()));
  Send(EventType::KeyDown, {}, vcl::Key::End);
  EXPECT_EQ(Form1->teplota->Position(), 350);
  ExpectComposedScreen(Screen());
}

TEST_F(Surface, ThePointerReachesTheLayerUnderItInItsClientCoordinates) {
  Send(EventType::MouseMove, OnScreen({50, 572}));  // the commentary button
  EXPECT_EQ(Form1->HoverControl(), Form1->Image21);
  Send(EventType::MouseMove, OnScreen({-1, 572}));  // just off the window: black area
  EXPECT_EQ(Form1->HoverControl(), nullptr);
  Send(EventType::MouseMove, OnScreen({780, 12}));  // the close icon
  EXPECT_EQ(Form1->HoverControl(), Form1->Image1);
  Send(EventType::MouseLeave);
  EXPECT_EQ(Form1->HoverControl(), nullptr);

  // A click at a client point of the slider's channel pages toward it.
  const int x60 = 48 + 8 + (60 + 50) * 488 / 400;
  Click(OnScreen({x60, 475}));
  EXPECT_EQ(Form1->teplota->Position(), 21);
}

// The press on the thumb keeps the pointer with the main window while it crosses the black
// area and leaves the screen; the backdrop hears nothing of it.
TEST_F(Surface, ADragFromTheSliderKeepsThePointerOverTheBlackAreaAndOffTheScreen) {
  int activations = 0;
  Form2->OnActivate = [&](vcl::TObject*) { ++activations; };
  const Rect thumb = Form1->teplota->ThumbRect();
  const Point grab = OnScreen({48 + thumb.left + thumb.width / 2, 464 + 10});
  Send(EventType::MouseDown, grab);
  Send(EventType::MouseMove, {grab.x + 122, grab.y + 250});  // below the window: black
  EXPECT_EQ(Form1->teplota->Position(), 120);
  Send(EventType::MouseMove, {1023, 767});
  EXPECT_EQ(Form1->teplota->Position(), 350);
  Send(EventType::MouseMove, {-400, 900});  // off the screen
  EXPECT_EQ(Form1->teplota->Position(), -50);
  Send(EventType::MouseUp, {-400, 900});
  EXPECT_EQ(activations, 0);
  ExpectMainWindowInFront();
  Send(EventType::MouseMove, grab);  // released: the slider no longer follows
  EXPECT_EQ(Form1->teplota->Position(), -50);
}

// A close request to the one native window is one to the active form: the main window, whose
// handler ends the process at once with status 0.
TEST_F(Surface, ACloseRequestToTheSurfaceClosesTheMainWindow) {
  EXPECT_EXIT(Send(EventType::CloseRequest), ::testing::ExitedWithCode(0), "");
}

// While the backdrop is the active form, the close request is its: the loop ends.
TEST_F(Surface, ACloseRequestWhileTheBackdropIsActiveEndsTheLoop) {
  Form2->OnActivate = nullptr;
  Send(EventType::MouseDown, {5, 5});
  ASSERT_EQ(app.Server().Active(), Form2);
  EXPECT_EQ(app.Server().ZOrder().back(), Form2);
  Send(EventType::CloseRequest);
  EXPECT_TRUE(app.Terminated());
}

// A new display size: the backdrop covers it and the main window is centred again, reaching
// past the edges of a screen smaller than itself.
// A screen smaller than the window makes it fit (scaled down), so nothing is out of reach.
TEST_F(Surface, AScreenOfAnotherSizeIsCoveredAndTheMainWindowCentredAgain) {
  struct Case {
    int width, height;
    Point origin;
    int shownWidth, shownHeight;
  };
  for (const Case& c :
       {Case{1280, 1024, {240, 212}, 800, 600}, Case{1920, 1080, {560, 240}, 800, 600},
        Case{640, 480, {0, 0}, 640, 480}, Case{801, 599, {1, 0}, 799, 599}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    Resize(c.width, c.height);
    EXPECT_EQ(app.Server().Screen(), (Rect{0, 0, c.width, c.height}));
    EXPECT_EQ(Form2->ClientWidth(), c.width);
    EXPECT_EQ(Form2->ClientHeight(), c.height);
    EXPECT_EQ(MainOrigin(), c.origin);
    EXPECT_EQ(Form1->ScaledWidth(), c.shownWidth);
    EXPECT_EQ(Form1->ScaledHeight(), c.shownHeight);
    ExpectMainWindowInFront();
    ExpectComposedScreen(Screen());
  }
  // Input follows the window to its new place.
  Send(EventType::MouseMove, OnScreen({50, 572}));
  EXPECT_EQ(Form1->HoverControl(), Form1->Image21);
}

}  // namespace
