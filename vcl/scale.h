#pragma once

#include <cmath>

#include "vcl/geometry.h"

namespace vcl {

// A form laid out in its own (design) pixels and shown at a scale factor. Every edge is rounded
// on its own, half up, so elements that touch or line up at scale 1 still do at any scale, and
// a point maps back to exactly the design pixel whose scaled cell holds it.
inline int ScaleEdge(int v, double scale) {
  return static_cast<int>(std::floor(v * scale + 0.5));
}

inline Rect ScaleRect(const Rect& r, double scale) {
  if (scale == 1.0) return r;
  const int left = ScaleEdge(r.left, scale);
  const int top = ScaleEdge(r.top, scale);
  return {left, top, ScaleEdge(r.Right(), scale) - left, ScaleEdge(r.Bottom(), scale) - top};
}

// The design coordinate whose scaled cell [ScaleEdge(v), ScaleEdge(v + 1)) holds `device`.
inline int UnscaleCoordinate(int device, double scale) {
  if (scale == 1.0) return device;
  int v = static_cast<int>(std::floor(device / scale));
  while (ScaleEdge(v + 1, scale) <= device) ++v;
  while (ScaleEdge(v, scale) > device) --v;
  return v;
}

inline Point UnscalePoint(Point device, double scale) {
  return {UnscaleCoordinate(device.x, scale), UnscaleCoordinate(device.y, scale)};
}

// Thickness of a one-pixel pen at this scale.
inline int PenWidth(double scale) {
  return scale <= 1.0 ? 1 : ScaleEdge(1, scale);
}

}  // namespace vcl
