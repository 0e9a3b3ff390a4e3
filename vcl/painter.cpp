/*
 * Draws lines, frames, bevels, text and bitmaps given in design coordinates onto a canvas of
 * device pixels. The shapes map their rectangle first and then lay out their strokes in device
 * pixels, with Pen() as the thickness. ScaledFont and MeasureScaledText apply the same scale to
 * text, so a control can size itself by what DrawText will draw.
 */
#include "vcl/painter.h"

#include <algorithm>
#include <cmath>

namespace vcl {

void Painter::HorizontalLine(int left, int right, int y, Xrgb colour) {
  // Only the position and length come from the mapped rectangle; its height is dropped for Pen(),
  // so the line is as thick as the frames' edges. `right` itself is not covered.
  const Rect d = Map(Rect{left, y, right - left, 1});
  canvas_.FillRect({d.left, d.top, d.width, Pen()}, colour);
}

void Painter::VerticalLine(int x, int top, int bottom, Xrgb colour) {
  const Rect d = Map(Rect{x, top, 1, bottom - top});
  canvas_.FillRect({d.left, d.top, Pen(), d.height}, colour);
}

void Painter::FrameRect(const Rect& r, Xrgb colour) {
  if (r.Empty()) return;
  const Rect d = Map(r);
  const int p = Pen();
  // A rectangle that maps to less than a pen still gets a full stroke, and the far edges below
  // never start before the near ones.
  const int width = std::max(d.width, p);
  const int height = std::max(d.height, p);
  if (!Reaches({d.left, d.top, width, height})) return;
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
  // A dash is at least a pixel long, so below scale 1 the last one may end a pixel further.
  if (!Reaches({d.left, d.top, width + 1, height + 1})) return;
  // At least 1, or the loops below would not advance when `on` and `off` add up to 0.
  const int period = std::max(1, on + off);
  // Each dash spans its own design pixels, so the pattern scales without drifting.
  const auto edge = [this](int v) { return ScaleEdge(v, scale_); };
  const int x0 = origin_.x + r.left;
  const int y0 = origin_.y + r.top;
  for (int start = 0; start < r.width; start += period) {
    const int left = edge(x0 + start);
    // The last dash is cut at the rectangle's end: with a width of 7, 3 on and 2 off, the dashes
    // cover 0 to 3 and 5 to 7.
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

void Painter::DottedFrame(const Rect& r, Xrgb colour) {
  const Rect d = Map(r);
  if (!Reaches(d)) return;
  const int p = Pen();
  // A dot that would cross the far edge is cut at it.
  const auto dot = [&](int x, int y) { canvas_.FillRect(Rect{x, y, p, p}.Intersected(d), colour); };
  // A pen of dot, then a pen of gap: at pen 2 and width 5 the dots start at 0 and 4, and the
  // second is cut to one pixel.
  for (int x = d.left; x < d.Right(); x += 2 * p) {
    dot(x, d.top);
    dot(x, d.Bottom() - p);
  }
  for (int y = d.top; y < d.Bottom(); y += 2 * p) {
    dot(d.left, y);
    dot(d.Right() - p, y);
  }
}

void Painter::Bevel(const Rect& r, const BevelColours& colours) {
  const Rect d = Map(r);
  if (!Reaches(d)) return;
  const int p = Pen();
  // Later edges overlap earlier ones at the corners: the dark edge takes the light one's far
  // ends, the shadow stops a pen short of both light edges.
  const auto fill = [&](const Rect& part, Xrgb colour) {
    // On a rectangle only a pen or two across, the inner strips get negative sizes or start
    // outside it; the intersection makes them empty or trims them.
    canvas_.FillRect(part.Intersected(d), colour);
  };
  fill(d, colours.face);
  fill({d.left, d.top, d.width, p}, colours.light);
  fill({d.left, d.top, p, d.height}, colours.light);
  fill({d.left, d.Bottom() - p, d.width, p}, colours.dark);
  fill({d.Right() - p, d.top, p, d.height}, colours.dark);
  fill({d.left + p, d.Bottom() - 2 * p, d.width - 2 * p, p}, colours.shadow);
  fill({d.Right() - 2 * p, d.top + p, p, d.height - 2 * p}, colours.shadow);
}

void Painter::DrawText(Point topLeft, const TFont& font, std::string_view text) {
  vcl::DrawText(canvas_, Map(topLeft), ScaledFont(font, scale_), text);
}

void Painter::DrawBitmap(Point topLeft, const Bitmap& bitmap) {
  // Only the corner is mapped. The bitmap goes on as it is, so the caller brings pixels already at
  // device size, as TImage::Paint does.
  canvas_.DrawBitmap(Map(topLeft), bitmap);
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
  // Rounds up so that the design size, scaled again, still covers the text: at scale 1.5, 31
  // pixels become 21, not 20. The 1e-9 keeps a quotient a hair above a whole number from gaining a
  // pixel.
  const auto design = [scale](int v) { return static_cast<int>(std::ceil(v / scale - 1e-9)); };
  return {design(device.width), design(device.height), design(device.ascent)};
}

}  // namespace vcl
