#pragma once

#include <string>
#include <string_view>

#include "vcl/canvas.h"
#include "vcl/color.h"

namespace vcl {

// A control's font. `height` is the character height in pixels (the em size), as a window
// description gives it.
struct TFont {
  std::string name = "MS Sans Serif";
  int height = 11;
  TColor color = clWindowText;
  bool bold = false;
  friend bool operator==(const TFont&, const TFont&) = default;
};

struct TextExtent {
  int width = 0;   // advance of the whole text, px
  int height = 0;  // line height: ascent + descent, px
  int ascent = 0;  // baseline distance from the top, px
};

// Fonts come from faces embedded in the executable: "Arial Narrow" is drawn with Liberation
// Sans Narrow, everything else with Liberation Sans. Text is UTF-8. Measuring and drawing
// use the same hinting, so a label sized by MeasureText fits what DrawText paints.
TextExtent MeasureText(const TFont& font, std::string_view text);
void DrawText(Canvas& canvas, Point topLeft, const TFont& font, std::string_view text);

}  // namespace vcl
