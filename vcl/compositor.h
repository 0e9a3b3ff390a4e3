#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "vcl/canvas.h"
#include "vcl/color.h"
#include "vcl/geometry.h"
#include "vcl/platform/platform.h"

namespace vcl {

// One form as the screen shows it: its rectangle in screen coordinates and either its canvas
// or, for a form that shows nothing but its colour, that colour.
struct Layer {
  Rect bounds;
  const Canvas* canvas = nullptr;
  Xrgb fill;
};

// A screen area that one layer alone shows.
struct LayerPart {
  std::size_t layer;
  Rect area;
};

// Splits `area` among the layers, bottom first in `layers`: every pixel goes to the topmost
// layer that covers it, so no pixel is drawn twice and a lower layer never shows through a
// higher one. Pixels no layer covers are left out.
std::vector<LayerPart> VisibleParts(std::span<const Layer> layers, const Rect& area);

// The screen areas, split as VisibleParts splits them: the parts that show nothing but `colour`
// (a layer with no canvas, of that colour) and the rest. Pixels no layer covers are in neither.
struct ColourSplit {
  std::vector<Rect> plain;
  std::vector<Rect> other;
};
ColourSplit SplitOffColour(std::span<const Layer> layers, std::span<const Rect> areas, Xrgb colour);

// Composes the given screen areas of the layers into `screen`, a buffer whose first pixel is
// the screen's at its origin, in the byte order it asks for: the surface's pixels or a band of
// them the platform lends, or a canvas in tests. Whatever of an area lies outside the buffer is
// left out.
void Compose(const platform::PixelBuffer& screen, std::span<const Layer> layers,
             std::span<const Rect> areas);

// A canvas's pixels as a buffer to compose into.
platform::PixelBuffer PixelsOf(Canvas& canvas);

}  // namespace vcl
