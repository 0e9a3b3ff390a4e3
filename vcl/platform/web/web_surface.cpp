// The surface in a web page: the page is the screen, and the canvas covers it at the device's
// pixel ratio, black until the first frame; the strip the page keeps for its own controls. Also
// the page's title, the pointer's shape, the page's error box, what the browser's language says
// and the options in the page's address. The JavaScript is web_surface.js.
// Built only by emscripten (the desktop build takes sdl_surface.cpp instead).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/platform/platform.h"
#include "vcl/platform/web/web_page.h"

extern "C" {
void tarvelio_set_title(const char* title);
double tarvelio_pixel_ratio();
int tarvelio_page_width();
int tarvelio_page_height();
int tarvelio_reserved_top(int captions);
int tarvelio_reserved_right(int captions);
void tarvelio_write_decimal_separator(char* out, int size);
int tarvelio_write_page_option(const char* name, char* out, int size);
void tarvelio_fit_canvas(int width, int height);
void tarvelio_mark_first_frame();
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
// One band of rows of an area in the canvas's byte order: the layer composes into it and the
// canvas takes it straight from here, band after band. The canvas keeps the picture, so the page
// needs no full-size copy of it: a full-size buffer was 1.9 MB at 800 x 600 (33 MB at 1920 x
// 1080 @2), and the first frame spent more time on touching its fresh memory than on composing.
constexpr std::size_t kBandPixels = std::size_t{1} << 17;  // 512 KB
std::unique_ptr<std::uint32_t[]> band;
std::size_t bandSize = 0;
bool firstFrameMarked = false;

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

// A canvas keeps what was put on it; its own background is transparent, not a colour the page
// shows.
bool SetSurfaceBackground(std::uint32_t /*colour*/) {
  return false;
}
void ShowBackground(std::span<const Rect> /*areas*/) {}

void ShowComposed(std::span<const Rect> areas, const ComposePart& compose) {
  if (web::Ended()) return;
  for (const Rect& requested : areas) {
    const Rect area = requested.Intersected(screen);
    if (area.Empty()) continue;
    const std::size_t width = static_cast<std::size_t>(area.width);
    if (bandSize < width) {  // made for the first frame; again only for an area wider than a band
      band.reset();
      bandSize = std::max(kBandPixels, width);
      band.reset(new std::uint32_t[bandSize]);
    }
    const int rows = static_cast<int>(bandSize / width);
    for (int top = area.top; top < area.Bottom(); top += rows) {
      const Rect part{area.left, top, area.width, std::min(rows, area.Bottom() - top)};
      compose({band.get(),
               part.width,
               part.height,
               part.width,
               PixelBuffer::Order::Rgba,
               {part.left, part.top}},
              part);
      tarvelio_put_rgba(band.get(), part.left, part.top, part.width, part.height, screen.width,
                        screen.height);
    }
  }
  if (!firstFrameMarked && !areas.empty()) {
    firstFrameMarked = true;
    tarvelio_mark_first_frame();
  }
}

// The page is the screen: the main window takes the largest scale that fits it.
Scaling DisplayScaling() {
  return {Scaling::Mode::Fill, 1.0};
}

ReservedEdges ReservedForPage(bool captions) {
  return {tarvelio_reserved_top(captions ? 1 : 0), tarvelio_reserved_right(captions ? 1 : 0)};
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

// Asked again with room enough when the first buffer was short: an option's value is a word
// or two, but an address may carry anything.
std::string PageOption(std::string_view name) {
  const std::string key(name);
  std::vector<char> value(64);
  int length =
      tarvelio_write_page_option(key.c_str(), value.data(), static_cast<int>(value.size()));
  if (length >= static_cast<int>(value.size())) {
    value.resize(static_cast<std::size_t>(length) + 1);
    length = tarvelio_write_page_option(key.c_str(), value.data(), static_cast<int>(value.size()));
  }
  return {value.data(), static_cast<std::size_t>(length)};
}

}  // namespace vcl::platform
