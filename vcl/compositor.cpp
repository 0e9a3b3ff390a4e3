#include "vcl/compositor.h"

namespace vcl {

namespace {

// What is left of `r` outside `hole`: at most four pieces, above, below, left and right.
void Subtract(const Rect& r, const Rect& hole, std::vector<Rect>& out) {
  const Rect cut = r.Intersected(hole);
  if (cut.Empty()) {
    out.push_back(r);
    return;
  }
  const Rect pieces[] = {
      {r.left, r.top, r.width, cut.top - r.top},
      {r.left, cut.Bottom(), r.width, r.Bottom() - cut.Bottom()},
      {r.left, cut.top, cut.left - r.left, cut.height},
      {cut.Right(), cut.top, r.Right() - cut.Right(), cut.height},
  };
  for (const Rect& piece : pieces) {
    if (!piece.Empty()) out.push_back(piece);
  }
}

}  // namespace

std::vector<LayerPart> VisibleParts(std::span<const Layer> layers, const Rect& area) {
  std::vector<LayerPart> parts;
  std::vector<Rect> uncovered;
  if (!area.Empty()) uncovered.push_back(area);
  for (std::size_t i = layers.size(); i-- > 0 && !uncovered.empty();) {
    const Rect& bounds = layers[i].bounds;
    std::vector<Rect> left;
    for (const Rect& r : uncovered) {
      const Rect shown = r.Intersected(bounds);
      if (!shown.Empty()) parts.push_back({i, shown});
      Subtract(r, bounds, left);
    }
    uncovered.swap(left);
  }
  return parts;
}

void Compose(Canvas& screen, std::span<const Layer> layers, std::span<const Rect> areas) {
  screen.ResetClip();
  for (const Rect& area : areas) {
    for (const LayerPart& part : VisibleParts(layers, area)) {
      const Layer& layer = layers[part.layer];
      if (layer.canvas == nullptr) {
        screen.FillRect(part.area, layer.fill);
      } else {
        screen.CopyFrom(*layer.canvas, part.area.Translated(-layer.bounds.left, -layer.bounds.top),
                        {part.area.left, part.area.top});
      }
    }
  }
}

}  // namespace vcl
