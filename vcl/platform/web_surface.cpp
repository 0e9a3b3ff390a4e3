// The surface in a web page: the page is the screen, and the canvas covers it at the device's
// pixel ratio, black until the first frame. Also the page's title, the pointer's shape, the page's
// error box and what the browser's language says. The JavaScript is web_surface.js.
// Built only by emscripten (the desktop build takes sdl_surface.cpp instead).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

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
// The surface's pixels in the canvas's byte order: the layer composes into them and the canvas
// takes its areas straight from here, so the page keeps one full-size buffer. Never cleared:
// the layer composes a new size whole before it is shown, and clearing (1.9 MB for the first
// frame at 800 x 600) took milliseconds of the first frame, in code the browser has not
// optimised yet.
std::unique_ptr<std::uint32_t[]> pixels;
Rect pixelsSize{};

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
  // The old size's pixels go before anything of the new size is taken: the module's memory
  // never shrinks, and what is taken while they are still held lies beside them for good.
  if (screen != pixelsSize) {
    pixels.reset();
    pixelsSize = {};
  }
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
  if (screen != pixelsSize) {
    pixels.reset();  // first, as in ResizeSurface
    pixels.reset(new std::uint32_t[static_cast<std::size_t>(screen.width) * screen.height]);
    pixelsSize = screen;
  }
  return {pixels.get(), screen.width, screen.height, screen.width, PixelBuffer::Order::Rgba};
}

void ShowAreas(std::span<const Rect> areas) {
  if (web::Ended() || !pixels || screen != pixelsSize) return;
  const Rect whole{0, 0, screen.width, screen.height};
  for (const Rect& requested : areas) {
    const Rect area = requested.Intersected(whole);
    if (area.Empty()) continue;
    tarvelio_put_rgba(pixels.get(), area.left, area.top, area.width, area.height, screen.width,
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
