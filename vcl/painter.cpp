#include "vcl/painter.h"

#include <algorithm>
#include <cmath>

#include "vcl/image.h"

namespace vcl {

void Painter::FrameRect(const Rect& r, Xrgb colour) {
  if (r.Empty()) return;
  const Rect d = Map(r);
  const int p = Pen();
  const int width = std::max(d.width, p);
  const int height = std::max(d.height, p);
  canvas_.FillRect({d.left, d.top, width, p}, colour);
  canvas_.FillRect({d.left, d.top + height - p, width, p}, colour);
  canvas_.FillRect({d.left, d.top, p, height}, colour);
  canvas_.FillRect({d.left + width - p, d.top, p, height}, colour);
}

void Painter::DashedFrame(const Rect& r, Xrgb colour, int on, int off) {
  if (r.Empty()) return;
  const Rect d = Map(r);
  const int p = Pen();
  const int width = std::max(d.width, p);
  const int height = std::max(d.height, p);
  const int period = std::max(1, on + off);
  // Each dash spans its own design pixels, so the pattern scales without drifting.
  const auto edge = [this](int v) { return ScaleEdge(v, scale_); };
  const int x0 = origin_.x + r.left;
  const int y0 = origin_.y + r.top;
  for (int start = 0; start < r.width; start += period) {
    const int left = edge(x0 + start);
    const int right = std::max(left + 1, edge(x0 + std::min(start + on, r.width)));
    canvas_.FillRect({left, d.top, right - left, p}, colour);
    canvas_.FillRect({left, d.top + height - p, right - left, p}, colour);
  }
  for (int start = 0; start < r.height; start += period) {
    const int top = edge(y0 + start);
    const int bottom = std::max(top + 1, edge(y0 + std::min(start + on, r.height)));
    canvas_.FillRect({d.left, top, p, bottom - top}, colour);
    canvas_.FillRect({d.left + width - p, top, p, bottom - top}, colour);
  }
}

void Painter::DrawText(Point topLeft, const TFont& font, std::string_view text) {
  vcl::DrawText(canvas_, Map(topLeft), ScaledFont(font, scale_), text);
}

void Painter::DrawPicture(Point topLeft, const TPicture& picture) {
  if (picture.Empty()) return;
  const Rect d = Map({topLeft.x, topLeft.y, picture.Width(), picture.Height()});
  if (d.width == picture.Width() && d.height == picture.Height()) {
    canvas_.DrawBitmap({d.left, d.top}, picture.Graphic());  // the stored pixels, untouched
  } else if (!d.Empty()) {
    canvas_.DrawBitmap({d.left, d.top}, picture.Scaled(d.width, d.height, scale_));
  }
}

TFont ScaledFont(const TFont& font, double scale) {
  if (scale == 1.0) return font;
  TFont scaled = font;
  scaled.height = std::max(1, ScaleEdge(font.height, scale));
  return scaled;
}

TextExtent MeasureScaledText(const TFont& font, std::string_view text, double scale) {
  if (scale == 1.0) return MeasureText(font, text);
  const TextExtent device = MeasureText(ScaledFont(font, scale), text);
  const auto design = [scale](int v) { return static_cast<int>(std::ceil(v / scale - 1e-9)); };
  return {design(device.width), design(device.height), design(device.ascent)};
}

}  // namespace vcl
