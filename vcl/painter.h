#pragma once

#include <string_view>

#include "vcl/bitmap.h"
#include "vcl/canvas.h"
#include "vcl/font.h"
#include "vcl/scale.h"

namespace vcl {

// The colours of a raised box: a light edge top and left, a dark one bottom and right, and a
// shadow a pen inside the dark edge.
struct BevelColours {
  Xrgb face;
  Xrgb light;
  Xrgb shadow;
  Xrgb dark;
};

// How a control paints: in its own design coordinates, which the painter places at the
// control's corner and scales onto the canvas's pixels. Areas map edge by edge; outlines and
// lines are a pen thick, drawn inward from the edges they follow; text is rendered at the
// scaled size. Every call maps, leaves what the canvas's clip (set by the form) cuts away, and
// returns early when nothing is left.
class Painter {
 public:
  Painter(Canvas& canvas, double scale) : canvas_(canvas), scale_(scale) {}

  double Scale() const { return scale_; }
  int Pen() const { return PenWidth(scale_); }

  // The control's top-left corner in form (design) coordinates.
  void SetOrigin(Point origin) { origin_ = origin; }
  Rect Map(const Rect& r) const { return ScaleRect(r.Translated(origin_.x, origin_.y), scale_); }
  Point Map(Point p) const {
    return {ScaleEdge(p.x + origin_.x, scale_), ScaleEdge(p.y + origin_.y, scale_)};
  }

  void FillRect(const Rect& r, Xrgb colour) { canvas_.FillRect(Map(r), colour); }
  // Lines a pen thick along design row `y` from `left` up to `right`, and down design column `x`
  // from `top` up to `bottom`; they start at the scaled edge of that row or column.
  void HorizontalLine(int left, int right, int y, Xrgb colour);
  void VerticalLine(int x, int top, int bottom, Xrgb colour);
  // An outline a pen thick inside r; a rectangle narrower than the pen is a line the pen's
  // width from its left (or top) edge.
  void FrameRect(const Rect& r, Xrgb colour);
  // The outline of r in dashes of `on` and gaps of `off` design pixels, from the top (left).
  void DashedFrame(const Rect& r, Xrgb colour, int on, int off);
  // The outline of r as every other dot from its top-left corner, a dot a pen square, as the
  // system draws a focus rectangle: the dots keep their spacing in device pixels at any scale.
  void DottedFrame(const Rect& r, Xrgb colour);
  // r filled with the face and edged a pen thick.
  void Bevel(const Rect& r, const BevelColours& colours);
  void DrawText(Point topLeft, const TFont& font, std::string_view text);
  // A bitmap already at its device size, its top-left corner at a design point: the control
  // picks the bitmap for the scale (Map tells it the size to fill).
  void DrawBitmap(Point topLeft, const Bitmap& bitmap);

 private:
  // Whether any of the device rectangle d survives the clip.
  bool Reaches(const Rect& d) const { return !d.Intersected(canvas_.Clip()).Empty(); }

  Canvas& canvas_;
  double scale_;
  Point origin_{};
};

// The font as text at this scale is drawn with.
TFont ScaledFont(const TFont& font, double scale);
// Text measured at this scale, in design pixels (rounded up).
TextExtent MeasureScaledText(const TFont& font, std::string_view text, double scale);

}  // namespace vcl
