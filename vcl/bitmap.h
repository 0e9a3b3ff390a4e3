#pragma once

#include <cstdint>
#include <vector>

#include "vcl/color.h"

namespace vcl {

// A decoded picture: rows top first, one XRGB value per pixel.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<Xrgb> pixels;

  Xrgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool Empty() const { return width <= 0 || height <= 0; }
};

// Pictures larger than this on either side are refused before any memory is reserved.
inline constexpr int kMaxPictureSide = 4096;

}  // namespace vcl
