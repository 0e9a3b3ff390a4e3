#pragma once

#include <string>
#include <string_view>

#include "vcl/canvas.h"
#include "vcl/color.h"

namespace vcl {

// Far beyond any window; keeps glyph bitmaps small.
inline constexpr int kMaxFontHeight = 1000;

// A control's font. `height` is the character height in pixels (the em size), as a window
// description gives it. Only regular faces are embedded: the program shows no bold text.
struct TFont {
  std::string name = "MS Sans Serif";
  int height = 11;
  TColor color = clWindowText;
  friend bool operator==(const TFont&, const TFont&) = default;
};

// The box the text's advances and the face's hinted ascender/descender span. Ink may stray a
// little past it, as on any antialiased platform: the last glyph's edge (k, ď) by a pixel or
// two on the right, a j's hook by one on the left, accented capitals of small faces (MS Sans
// Serif 11) a row or two above the top.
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

// True when the face that draws `font` has a glyph of its own for every character of `text`;
// a character it lacks would be drawn as the face's missing-glyph box, a malformed sequence as
// the replacement character.
bool HasGlyphs(const TFont& font, std::string_view text);

}  // namespace vcl
