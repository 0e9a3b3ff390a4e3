#include "vcl/compositor.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

ColourSplit SplitOffColour(std::span<const Layer> layers, std::span<const Rect> areas,
                           Xrgb colour) {
  ColourSplit split;
  for (const Rect& area : areas) {
    for (const LayerPart& part : VisibleParts(layers, area)) {
      const Layer& layer = layers[part.layer];
      const bool plain = layer.canvas == nullptr && layer.fill == colour;
      (plain ? split.plain : split.other).push_back(part.area);
    }
  }
  return split;
}

namespace {

using Order = platform::PixelBuffer::Order;

// The bytes R, G, B, 255 as one value in this machine's byte order.
constexpr std::uint32_t ToRgba(Xrgb pixel) {
  const std::uint32_t p = pixel.value;
  if constexpr (std::endian::native == std::endian::little) {
    return 0xFF000000U | ((p & 0xFFU) << 16) | (p & 0xFF00U) | ((p >> 16) & 0xFFU);
  } else {
    return (p << 8) | 0xFFU;
  }
}

// Where the screen's pixel (x, y) lies in the buffer.
std::uint32_t* At(const platform::PixelBuffer& screen, int x, int y) {
  return screen.pixels + static_cast<std::ptrdiff_t>(y - screen.origin.y) * screen.stride +
         (x - screen.origin.x);
}

void Fill(const platform::PixelBuffer& screen, const Rect& area, Xrgb colour) {
  const std::uint32_t value = screen.order == Order::Rgba ? ToRgba(colour) : colour.value;
  for (int y = area.top; y < area.Bottom(); ++y) {
    std::fill(At(screen, area.left, y), At(screen, area.Right(), y), value);
  }
}

// A pixel is its one 32-bit value and nothing else, so a canvas's rows are copied into the
// platform's buffers, and lent as one, as the values they hold.
static_assert(sizeof(Xrgb) == sizeof(std::uint32_t) && std::is_standard_layout_v<Xrgb> &&
              std::is_trivially_copyable_v<Xrgb>);

// `area` in screen coordinates, from the canvas placed with its top left corner at `at`. Pixels
// for a page's canvas are converted as they are copied, so the page needs no buffer of its own
// to convert into and the pixels are gone over once.
void Copy(const platform::PixelBuffer& screen, const Rect& area, const Canvas& canvas, Point at) {
  const Rect source =
      area.Translated(-at.x, -at.y).Intersected({0, 0, canvas.Width(), canvas.Height()});
  for (int y = 0; y < source.height; ++y) {
    const Xrgb* from =
        canvas.Data() + static_cast<std::ptrdiff_t>(source.top + y) * canvas.Width() + source.left;
    std::uint32_t* to = At(screen, source.left + at.x, source.top + at.y + y);
    if (screen.order == Order::Rgba) {
      std::transform(from, from + source.width, to, ToRgba);
    } else {
      std::memcpy(to, from, static_cast<std::size_t>(source.width) * sizeof(Xrgb));
    }
  }
}

}  // namespace

void Compose(const platform::PixelBuffer& screen, std::span<const Layer> layers,
             std::span<const Rect> areas) {
  if (screen.pixels == nullptr) return;
  const Rect whole{screen.origin.x, screen.origin.y, screen.width, screen.height};
  for (const Rect& requested : areas) {
    for (const LayerPart& part : VisibleParts(layers, requested.Intersected(whole))) {
      const Layer& layer = layers[part.layer];
      if (layer.canvas == nullptr) {
        Fill(screen, part.area, layer.fill);
      } else {
        Copy(screen, part.area, *layer.canvas, {layer.bounds.left, layer.bounds.top});
      }
    }
  }
}

platform::PixelBuffer PixelsOf(Canvas& canvas) {
  return {reinterpret_cast<std::uint32_t*>(canvas.MutableData()), canvas.Width(), canvas.Height(),
          canvas.Width()};
}

}  // namespace vcl
