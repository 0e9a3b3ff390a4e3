/*
 * Keeps a raster as one row-major pixel array and paints into it. The painting calls cut their
 * target to the clip, then index the array with no further bounds check. They can do so because
 * the clip setters keep the clip inside the raster.
 */
#include "vcl/canvas.h"

namespace vcl {

// Negative sizes become 0. The pixel count reads width_ and height_, so both must stay declared
// before pixels_.
Canvas::Canvas(int width, int height, Xrgb fill)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * height_, fill),
      clip_{0, 0, width_, height_} {}

Xrgb Canvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Xrgb{};
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Canvas::SetClip(const Rect& clip) {
  clip_ = clip.Intersected({0, 0, width_, height_});
}

void Canvas::ResetClip() {
  clip_ = {0, 0, width_, height_};
}

void Canvas::FillRect(const Rect& r, Xrgb colour) {
  const Rect target = r.Intersected(clip_);
  if (target.Empty()) return;
  for (int y = target.top; y < target.Bottom(); ++y) {
    Xrgb* row = pixels_.data() + static_cast<std::size_t>(y) * width_;
    std::fill(row + target.left, row + target.Right(), colour);
  }
}

void Canvas::DrawBitmap(Point topLeft, const Bitmap& bitmap) {
  const Rect target = Rect{topLeft.x, topLeft.y, bitmap.width, bitmap.height}.Intersected(clip_);
  if (target.Empty()) return;
  // Source offset of the first visible column: topLeft.x = -5 with the clip starting at 0 gives sx
  // = 5.
  const int sx = target.left - topLeft.x;
  const int sy = target.top - topLeft.y;
  for (int row = 0; row < target.height; ++row) {
    const Xrgb* src = bitmap.pixels.data() + static_cast<std::size_t>(sy + row) * bitmap.width + sx;
    Xrgb* dst = pixels_.data() + static_cast<std::size_t>(target.top + row) * width_ + target.left;
    std::copy(src, src + target.width, dst);
  }
}

void Canvas::BlendPixel(int x, int y, Xrgb colour, unsigned coverage) {
  if (coverage == 0) return;
  if (!clip_.Contains({x, y})) return;
  Xrgb& dst = pixels_[static_cast<std::size_t>(y) * width_ + x];
  if (coverage >= 255) {
    dst = colour;
    return;
  }
  const auto mix = [coverage](unsigned a, unsigned b) {
    // The 127 rounds to nearest: a = 1, b = 0, coverage = 200 gives 327 / 255 = 1, where 200 / 255
    // would give 0.
    return (a * coverage + b * (255 - coverage) + 127) / 255;
  };
  dst = MakeXrgb(mix(colour.Red(), dst.Red()), mix(colour.Green(), dst.Green()),
                 mix(colour.Blue(), dst.Blue()));
}

}  // namespace vcl
