#pragma once

#include <optional>
#include <string>

#include "vcl/control.h"
#include "vcl/font.h"

namespace vcl {

// One line of text, left-aligned at its left edge. With AutoSize it is exactly as large as its
// text; when transparent, whatever lies below shows through.
class TLabel : public TControl {
 public:
  TFont Font;
  bool Transparent = false;
  bool AutoSize = true;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  void Paint(Painter& painter) override;
  void ScaleChanged() override { AdjustSize(); }
  // Some glyphs reach a few pixels past their advance (the hook of "ď", accents above capitals
  // in small sizes); they are not cut off at the label's edge.
  Rect PaintRect() const override;
  static constexpr int kInkOverhang = 3;
  bool HitTest(Point) const override { return false; }
  bool SetProperty(std::string_view name, const PropertyValue& value) override;
  void Loaded() override;

 private:
  void AdjustSize();

  std::string caption_;
  std::optional<TColor> color_;  // unset: the form's colour
  bool parentFont_ = true;
};

}  // namespace vcl
