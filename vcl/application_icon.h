#pragma once

#include "vcl/bitmap.h"

namespace vcl {

// The layer's default application icon, 32 x 32: a small window with a title bar, drawn here
// rather than taken from any platform.
Bitmap DefaultApplicationIcon();

}  // namespace vcl
