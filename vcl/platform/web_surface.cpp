// The surface in a web page: the page is the screen, and the canvas covers it at the device's
// pixel ratio, black where no form is. Also the page's title, the pointer's shape, the page's
// error box and what the browser's language says. The JavaScript is web_surface.js.
// Built only by emscripten (the desktop build takes sdl_surface.cpp instead).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vcl/platform/platform.h"
#include "vcl/platform/web_page.h"

extern "C" {
void tarvelio_set_title(const char* title);
double tarvelio_pixel_ratio();
int tarvelio_page_width();
int tarvelio_page_height();
void tarvelio_write_decimal_separator(char* out, int size);
void tarvelio_fit_canvas(int width, int height);
void tarvelio_put_rgba(const void* pixels, int left, int top, int width, int height,
                       int surfaceWidth, int surfaceHeight);
void tarvelio_set_cursor(int hand);
void tarvelio_blacken_page();
void tarvelio_show_report(const char* title, const char* text);
}

namespace vcl::platform {

namespace {

bool initialized = false;
std::string pageTitle;
Rect screen{};
std::vector<std::uint32_t> image;  // the surface's pixels, composed before they go to the page
// An area of them as the canvas takes them. Written whole before each use, so never cleared:
// clearing it as a vector does (1.9 MB for the first frame at 800 x 600) took milliseconds of
// the first frame, in code the browser has not optimised yet.
std::unique_ptr<std::uint32_t[]> rgba;
std::size_t rgbaSize = 0;

}  // namespace

double web::PixelRatio() {
  return tarvelio_pixel_ratio();
}

Rect web::PageSize() {
  const double ratio = PixelRatio();
  const int w = tarvelio_page_width();
  const int h = tarvelio_page_height();
  return {0, 0, static_cast<int>(std::lround(w * ratio)), static_cast<int>(std::lround(h * ratio))};
}

void web::ResizeSurface(int width, int height) {
  screen = Rect{0, 0, width, height};
}

void web::ReportOnPage(const std::string& message) {
  ShowErrorBox(pageTitle, message);
}

void web::BlackenPage() {
  tarvelio_blacken_page();
}

void Initialize() {
  if (initialized) return;
  initialized = true;
  std::atexit(web::EndOnPage);
}

Rect OpenSurface(const std::string& title, std::span<const IconImage> /*icons*/) {
  pageTitle = title;
  tarvelio_set_title(title.c_str());
  const Rect size = web::PageSize();
  tarvelio_fit_canvas(size.width, size.height);
  screen = size;
  web::ListenToPage(true);
  return screen;
}

void ShowSurface() {}

PixelBuffer SurfacePixels() {
  if (web::Ended()) return {};
  // The page may have changed size since the application last heard: it composes what it knows.
  image.resize(static_cast<std::size_t>(screen.width) * screen.height);
  return {image.data(), screen.width, screen.height, screen.width};
}

// Xrgb (0x00RRGGBB) to the canvas's bytes R, G, B, A: one pass the compiler vectorises, where
// the same loop in JavaScript took the better part of the first frame.
void ShowAreas(std::span<const Rect> areas) {
  if (web::Ended() || image.size() != static_cast<std::size_t>(screen.width) * screen.height) {
    return;
  }
  const Rect whole{0, 0, screen.width, screen.height};
  for (const Rect& requested : areas) {
    const Rect area = requested.Intersected(whole);
    if (area.Empty()) continue;
    const std::size_t size = static_cast<std::size_t>(area.width) * area.height;
    if (size > rgbaSize) {
      rgba.reset(new std::uint32_t[size]);
      rgbaSize = size;
    }
    std::uint32_t* out = rgba.get();
    for (int y = 0; y < area.height; ++y) {
      const std::uint32_t* in =
          image.data() + static_cast<std::size_t>(area.top + y) * screen.width + area.left;
      for (int x = 0; x < area.width; ++x) {
        const std::uint32_t p = in[x];
        *out++ = 0xFF000000U | ((p & 0xFFU) << 16) | (p & 0xFF00U) | ((p >> 16) & 0xFFU);
      }
    }
    tarvelio_put_rgba(rgba.get(), area.left, area.top, area.width, area.height, screen.width,
                      screen.height);
  }
}

// The page is the screen: the main window takes the largest scale that fits it.
Scaling DisplayScaling() {
  return {Scaling::Mode::Fill, 1.0};
}

void SetCursor(TCursor cursor) {
  if (!web::Ended()) tarvelio_set_cursor(cursor == TCursor::crHandPoint ? 1 : 0);
}

bool ShowErrorBox(const std::string& title, const std::string& message) {
  tarvelio_show_report(title.c_str(), message.c_str());
  return true;
}

std::string DecimalSeparator() {
  char separator[16] = {};
  tarvelio_write_decimal_separator(separator, sizeof separator);
  return separator;
}

}  // namespace vcl::platform
