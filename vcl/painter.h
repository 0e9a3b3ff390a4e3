#pragma once

#include <string_view>

#include "vcl/canvas.h"
#include "vcl/font.h"
#include "vcl/scale.h"

namespace vcl {

class TPicture;

// How a control paints: in its own design coordinates, which the painter scales onto the
// canvas's pixels. Areas map edge by edge; outlines and lines are a pen thick, drawn inward from
// the edges they follow; text is rendered at the scaled size. The canvas itself (device pixels,
// origin at the form's corner, clip already set) stays at hand for what a control computes in
// device pixels.
class Painter {
 public:
  Painter(Canvas& canvas, double scale) : canvas_(canvas), scale_(scale) {}

  double Scale() const { return scale_; }
  int Pen() const { return PenWidth(scale_); }
  Canvas& Device() { return canvas_; }

  // The control's top-left corner in form (design) coordinates.
  void SetOrigin(Point origin) { origin_ = origin; }
  Rect Map(const Rect& r) const { return ScaleRect(r.Translated(origin_.x, origin_.y), scale_); }
  Point Map(Point p) const {
    return {ScaleEdge(p.x + origin_.x, scale_), ScaleEdge(p.y + origin_.y, scale_)};
  }

  void FillRect(const Rect& r, Xrgb colour) { canvas_.FillRect(Map(r), colour); }
  // An outline a pen thick inside r; a rectangle narrower than the pen is a line the pen's
  // width from its left (or top) edge.
  void FrameRect(const Rect& r, Xrgb colour);
  // The outline of r in dashes of `on` and gaps of `off` design pixels, from the top (left).
  void DashedFrame(const Rect& r, Xrgb colour, int on, int off);
  void DrawText(Point topLeft, const TFont& font, std::string_view text);
  void DrawPicture(Point topLeft, const TPicture& picture);

 private:
  Canvas& canvas_;
  double scale_;
  Point origin_{};
};

// The font as text at this scale is drawn with.
TFont ScaledFont(const TFont& font, double scale);
// Text measured at this scale, in design pixels (rounded up).
TextExtent MeasureScaledText(const TFont& font, std::string_view text, double scale);

}  // namespace vcl
