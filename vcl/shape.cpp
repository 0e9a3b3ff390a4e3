/*
 * Draws a rectangle as a brush fill with a pen frame over it. The form description sets pen and
 * brush by property name, and painting reads them afresh each time, so a change made later needs
 * an Invalidate to show.
 */
#include "vcl/shape.h"

#include "vcl/property_value.h"

namespace vcl {

namespace {

const EnumName<TPenStyle> kPenStyles[] = {
    {"psSolid", TPenStyle::psSolid},
    {"psDash", TPenStyle::psDash},
    {"psClear", TPenStyle::psClear},
};

const EnumName<TBrushStyle> kBrushStyles[] = {
    {"bsSolid", TBrushStyle::bsSolid},
    {"bsClear", TBrushStyle::bsClear},
};

}  // namespace

void TShape::SetBrushColor(TColor colour) {
  // An unchanged colour costs no repaint.
  if (Brush.Color == colour) return;
  Brush.Color = colour;
  Invalidate();
}

void TShape::Paint(Painter& painter) {
  const Rect r{0, 0, Width(), Height()};
  // With no area there is neither fill nor frame.
  if (r.Empty()) return;
  if (Brush.Style == TBrushStyle::bsSolid) painter.FillRect(r, ToXrgb(Brush.Color));

  const Xrgb pen = ToXrgb(Pen.Color);
  switch (Pen.Style) {
    case TPenStyle::psClear:
      break;
    case TPenStyle::psSolid:
      painter.FrameRect(r, pen);
      break;
    case TPenStyle::psDash:
      painter.DashedFrame(r, pen, kDash, kGap);
      break;
  }
}

Rect TShape::PaintRect() const {
  const Rect b = BoundsRect();
  if (ParentScale() == 1.0) return b;
  // At other scales the area grows by one pixel right and down: 10 x 10 bounds give 11 x 11.
  return {b.left, b.top, b.width + 1, b.height + 1};
}

bool TShape::SetProperty(std::string_view name, const PropertyValue& value) {
  if (name == "Pen.Color") {
    Pen.Color = AsColor(value);
  } else if (name == "Pen.Style") {
    Pen.Style = AsEnum(value, "pen style", kPenStyles);
  } else if (name == "Brush.Color") {
    Brush.Color = AsColor(value);
  } else if (name == "Brush.Style") {
    Brush.Style = AsEnum(value, "brush style", kBrushStyles);
  } else if (name == "Shape") {
    CheckName(value, "shape", {"stRectangle"});  // the only one drawn
  } else if (name == "Pen.Width") {
    // Checked but not stored; 2 throws here, and a non-integer already in AsInt.
    if (AsInt(value) != 1) throw PropertyError("only 1-pixel pens are drawn");
  } else {
    return TControl::SetProperty(name, value);
  }
  return true;
}

}  // namespace vcl
