#include "vcl/canvas.h"

namespace vcl {

Canvas::Canvas(int width, int height, Xrgb fill)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * height_, fill),
      clip_{0, 0, width_, height_} {}

Xrgb Canvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Canvas::SetClip(const Rect& clip) {
  clip_ = clip.Intersected({0, 0, width_, height_});
}

void Canvas::ResetClip() {
  clip_ = {0, 0, width_, height_};
}

void Canvas::FillRect(const Rect& r, Xrgb colour) {
  const Rect target = ToRaster(r);
  if (target.Empty()) return;
  for (int y = target.top; y < target.Bottom(); ++y) {
    Xrgb* row = pixels_.data() + static_cast<std::size_t>(y) * width_;
    std::fill(row + target.left, row + target.Right(), colour);
  }
}

void Canvas::FrameRect(const Rect& r, Xrgb colour) {
  if (r.Empty()) return;
  FillRect({r.left, r.top, r.width, 1}, colour);
  FillRect({r.left, r.Bottom() - 1, r.width, 1}, colour);
  FillRect({r.left, r.top, 1, r.height}, colour);
  FillRect({r.Right() - 1, r.top, 1, r.height}, colour);
}

void Canvas::DashedVerticalLine(int x, int top, int bottom, Xrgb colour, int on, int off,
                                const Xrgb* gapColour) {
  const int period = std::max(1, on + off);
  for (int y = top; y < bottom; ++y) {
    if ((y - top) % period < on) {
      SetPixel(x, y, colour);
    } else if (gapColour != nullptr) {
      SetPixel(x, y, *gapColour);
    }
  }
}

void Canvas::DashedHorizontalLine(int left, int right, int y, Xrgb colour, int on, int off,
                                  const Xrgb* gapColour) {
  const int period = std::max(1, on + off);
  for (int x = left; x < right; ++x) {
    if ((x - left) % period < on) {
      SetPixel(x, y, colour);
    } else if (gapColour != nullptr) {
      SetPixel(x, y, *gapColour);
    }
  }
}

void Canvas::DrawBitmap(Point topLeft, const Bitmap& bitmap) {
  const Rect target = ToRaster({topLeft.x, topLeft.y, bitmap.width, bitmap.height});
  if (target.Empty()) return;
  const int sx = target.left - (topLeft.x + origin_.x);
  const int sy = target.top - (topLeft.y + origin_.y);
  for (int row = 0; row < target.height; ++row) {
    const Xrgb* src = bitmap.pixels.data() + static_cast<std::size_t>(sy + row) * bitmap.width + sx;
    Xrgb* dst = pixels_.data() + static_cast<std::size_t>(target.top + row) * width_ + target.left;
    std::copy(src, src + target.width, dst);
  }
}

void Canvas::CopyFrom(const Canvas& source, const Rect& from, Point to) {
  const Rect readable = from.Intersected({0, 0, source.width_, source.height_});
  const Rect target =
      readable.Translated(to.x - from.left, to.y - from.top).Intersected({0, 0, width_, height_});
  if (target.Empty()) return;
  const int sx = target.left - (to.x - from.left);
  const int sy = target.top - (to.y - from.top);
  for (int row = 0; row < target.height; ++row) {
    const Xrgb* src =
        source.pixels_.data() + static_cast<std::size_t>(sy + row) * source.width_ + sx;
    Xrgb* dst = pixels_.data() + static_cast<std::size_t>(target.top + row) * width_ + target.left;
    std::copy(src, src + target.width, dst);
  }
}

void Canvas::SetPixel(int x, int y, Xrgb colour) {
  const Point p{x + origin_.x, y + origin_.y};
  if (!clip_.Contains(p)) return;
  pixels_[static_cast<std::size_t>(p.y) * width_ + p.x] = colour;
}

void Canvas::BlendPixel(int x, int y, Xrgb colour, unsigned coverage) {
  if (coverage == 0) return;
  const Point p{x + origin_.x, y + origin_.y};
  if (!clip_.Contains(p)) return;
  Xrgb& dst = pixels_[static_cast<std::size_t>(p.y) * width_ + p.x];
  if (coverage >= 255) {
    dst = colour;
    return;
  }
  const auto mix = [coverage](unsigned a, unsigned b) {
    return (a * coverage + b * (255 - coverage) + 127) / 255;
  };
  dst = MakeXrgb(mix((colour >> 16) & 0xFF, (dst >> 16) & 0xFF),
                 mix((colour >> 8) & 0xFF, (dst >> 8) & 0xFF), mix(colour & 0xFF, dst & 0xFF));
}

}  // namespace vcl
