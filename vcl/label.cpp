#include "vcl/label.h"

#include "vcl/form.h"
#include "vcl/property_value.h"

namespace vcl {

void TLabel::SetCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  AdjustSize();
  Invalidate();
}

void TLabel::AdjustSize() {
  if (!AutoSize) return;
  // Sized by the text as it is drawn at the form's scale, so scaled text still fits.
  const TextExtent extent = MeasureScaledText(Font, caption_, ParentScale());
  SetBounds({Left(), Top(), extent.width, extent.height});
}

void TLabel::Paint(Painter& painter) {
  if (!Transparent)
    painter.FillRect({0, 0, Width(), Height()}, ToXrgb(color_.value_or(ParentColor())));
  painter.DrawText({0, 0}, Font, caption_);
}

Rect TLabel::PaintRect() const {
  const Rect b = BoundsRect();
  // The bottom stays where it was: the height gains 3 only to make up for the raised top. A 50 x
  // 12 label at (10, 20) gives 56 x 15 at (7, 17), and both end at 32.
  return {b.left - kInkOverhang, b.top - kInkOverhang, b.width + 2 * kInkOverhang,
          b.height + kInkOverhang};
}

bool TLabel::SetProperty(std::string_view name, const PropertyValue& value) {
  if (name == "Caption") {
    caption_ = AsString(value);
  } else if (name == "Transparent") {
    Transparent = AsBool(value);
  } else if (name == "AutoSize") {
    AutoSize = AsBool(value);
  } else if (name == "Color") {
    color_ = AsColor(value);
  } else if (name == "ParentFont") {
    parentFont_ = AsBool(value);
  } else if (SetFontProperty(Font, name, value)) {
    parentFont_ = false;
  } else if (name == "Font.Style") {
    // Checked but drawn regular: only regular faces are embedded. Still the label's own font.
    CheckSet(value, "font style", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
    parentFont_ = false;
  } else {
    return TControl::SetProperty(name, value);
  }
  return true;
}

void TLabel::Loaded() {
  if (parentFont_ && Parent() != nullptr) Font = Parent()->Font;
  AdjustSize();
}

}  // namespace vcl
