#pragma once

#include "vcl/bitmap.h"

namespace vcl {

// The picture at another size, each new pixel the average of the source area it covers (partly
// covered source pixels count by the part they cover). Sizes below 1 give an empty bitmap.
Bitmap ResampleAreaAverage(const Bitmap& source, int width, int height);

}  // namespace vcl
