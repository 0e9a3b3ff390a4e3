#pragma once

#include "vcl/control.h"

namespace vcl {

enum class TPenStyle { psSolid, psDash, psClear };
enum class TBrushStyle { bsSolid, bsClear };

struct TPen {
  TColor Color = clBlack;
  TPenStyle Style = TPenStyle::psSolid;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

// A rectangle with a 1-pixel outline on its own border pixels: a 1-pixel-wide shape is a
// vertical line.
class TShape : public TControl {
 public:
  TPen Pen;
  TBrush Brush;

  void SetBrushColor(TColor colour);

  void Paint(Painter& painter) override;
  // Scaled, a one-pixel line is a pen thick from its left (top) edge, which can reach a pixel
  // past its scaled bounds.
  Rect PaintRect() const override;
  bool HitTest(Point) const override { return false; }  // shapes never take the pointer
  bool SetProperty(std::string_view name, const PropertyValue& value) override;

  // A dashed pen: dashes and gaps in pixels, counted from the top (or the left).
  static constexpr int kDash = 18;
  static constexpr int kGap = 6;
};

}  // namespace vcl
