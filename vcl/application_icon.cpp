#include "vcl/application_icon.h"

#include <cstddef>

#include "vcl/canvas.h"

namespace vcl {

Bitmap DefaultApplicationIcon() {
  constexpr int kSide = 32;
  Canvas c(kSide, kSide, MakeXrgb(0xF7, 0xF7, 0xEF));
  c.FillRect({2, 4, 28, 24}, MakeXrgb(0xFF, 0xFF, 0xFF));
  c.FillRect({2, 4, 28, 6}, MakeXrgb(0x1C, 0x4E, 0x9A));
  c.FrameRect({2, 4, 28, 24}, MakeXrgb(0x30, 0x30, 0x30));
  c.FillRect({24, 6, 3, 2}, MakeXrgb(0xFF, 0xFF, 0xFF));  // a close box on the title bar
  for (int row = 0; row < 3; ++row) {
    c.FillRect({6, 14 + 4 * row, 12 + 4 * row, 2}, MakeXrgb(0xFF, 0x9C, 0x41));
  }
  Bitmap icon;
  icon.width = kSide;
  icon.height = kSide;
  icon.pixels.assign(c.Data(), c.Data() + static_cast<std::ptrdiff_t>(kSide) * kSide);
  return icon;
}

}  // namespace vcl
