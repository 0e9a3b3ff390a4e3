#pragma once

#include <vector>

#include "vcl/bitmap.h"
#include "vcl/color.h"
#include "vcl/geometry.h"

namespace vcl {

// A software raster of XRGB pixels, addressed in its own pixels. Whoever paints sets the clip;
// every call clips to it and returns early when nothing is left. Controls never see it: they
// paint through a Painter, which places and scales their design coordinates onto it.
class Canvas {
 public:
  Canvas(int width, int height, Xrgb fill = {});

  int Width() const { return width_; }
  int Height() const { return height_; }
  const Xrgb* Data() const { return pixels_.data(); }
  Xrgb* MutableData() { return pixels_.data(); }
  Xrgb Pixel(int x, int y) const;  // 0 outside

  // The clip is always within the raster.
  void SetClip(const Rect& clip);
  const Rect& Clip() const { return clip_; }
  void ResetClip();

  void FillRect(const Rect& r, Xrgb colour);
  void DrawBitmap(Point topLeft, const Bitmap& bitmap);
  // Mixes `colour` into one pixel by coverage 0..255 (text edges).
  void BlendPixel(int x, int y, Xrgb colour, unsigned coverage);

 private:
  int width_;
  int height_;
  std::vector<Xrgb> pixels_;
  Rect clip_;
};

}  // namespace vcl
