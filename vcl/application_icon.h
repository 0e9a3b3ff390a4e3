#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vcl/platform/platform.h"

namespace vcl {

// The icon in the platform's terms, which the surface takes as it is.
using IconImage = platform::IconImage;

// Icon sides above this are refused: no window manager shows anything larger.
inline constexpr int kMaxIconSide = 1024;

// Reads an icon set: for each size a little-endian uint32 width and height, then width * height
// little-endian 0xAARRGGBB pixels (the layout of X11's _NET_WM_ICON). A set that is cut short,
// has a side of 0 or above kMaxIconSide, or carries bytes after its last picture is refused as
// a whole: the result is then empty and the windows keep the system's default icon.
std::vector<IconImage> ParseIconSet(std::span<const std::uint8_t> bytes);

// The layer's default application icon in every size it is drawn in, largest first (drawn by
// assets/make_icon.py and stored in the executable). Empty when the executable carries none.
const std::vector<IconImage>& DefaultApplicationIcon();

}  // namespace vcl
