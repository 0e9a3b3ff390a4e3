#pragma once

#include <vector>

#include "vcl/bitmap.h"
#include "vcl/color.h"
#include "vcl/geometry.h"

namespace vcl {

// A software raster of XRGB pixels. Controls paint into it in their own coordinates: the
// origin and clip are set by whoever paints them, and every call translates, clips and
// returns early when nothing is left.
class Canvas {
 public:
  Canvas(int width, int height, Xrgb fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const Xrgb* Data() const { return pixels_.data(); }
  Xrgb* MutableData() { return pixels_.data(); }
  Xrgb Pixel(int x, int y) const;  // in raster coordinates, 0 outside

  // Origin and clip both in raster coordinates; the clip is always within the raster.
  void SetOrigin(Point origin) { origin_ = origin; }
  Point Origin() const { return origin_; }
  void SetClip(const Rect& clip);
  const Rect& Clip() const { return clip_; }
  void ResetClip();

  void FillRect(const Rect& r, Xrgb colour);
  void FrameRect(const Rect& r, Xrgb colour);  // 1-pixel outline on r's own border pixels
  // Dashes of `on` pixels and gaps of `off` pixels from the top; gaps are left alone unless a
  // gap colour is given.
  void DashedVerticalLine(int x, int top, int bottom, Xrgb colour, int on, int off,
                          const Xrgb* gapColour = nullptr);
  void DashedHorizontalLine(int left, int right, int y, Xrgb colour, int on, int off,
                            const Xrgb* gapColour = nullptr);
  void DrawBitmap(Point topLeft, const Bitmap& bitmap);
  // Mixes `colour` into one pixel by coverage 0..255 (text edges).
  void BlendPixel(int x, int y, Xrgb colour, unsigned coverage);
  void SetPixel(int x, int y, Xrgb colour);
  // Copies `from` (source raster coordinates) to `to` (raster coordinates), ignoring origin and
  // clip; whatever falls outside either raster is left out.
  void CopyFrom(const Canvas& source, const Rect& from, Point to);

 private:
  Rect ToRaster(const Rect& r) const {
    return r.Translated(origin_.x, origin_.y).Intersected(clip_);
  }

  int width_;
  int height_;
  std::vector<Xrgb> pixels_;
  Point origin_{};
  Rect clip_;
};

}  // namespace vcl
