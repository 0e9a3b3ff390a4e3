#pragma once

#include <algorithm>
#include <vector>

namespace vcl {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Half-open: covers columns left .. left+width-1.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
  bool Empty() const { return width <= 0 || height <= 0; }
  bool Contains(Point p) const {
    return p.x >= left && p.x < Right() && p.y >= top && p.y < Bottom();
  }
  Rect Translated(int dx, int dy) const { return {left + dx, top + dy, width, height}; }
  Rect Intersected(const Rect& o) const {
    const int l = std::max(left, o.left);
    const int t = std::max(top, o.top);
    const int r = std::min(Right(), o.Right());
    const int b = std::min(Bottom(), o.Bottom());
    return {l, t, std::max(0, r - l), std::max(0, b - t)};
  }
  Rect United(const Rect& o) const {
    if (o.Empty()) return *this;
    if (Empty()) return o;
    const int l = std::min(left, o.left);
    const int t = std::min(top, o.top);
    return {l, t, std::max(Right(), o.Right()) - l, std::max(Bottom(), o.Bottom()) - t};
  }
  // Grown by `by` on every side.
  Rect Inflated(int by) const { return {left - by, top - by, width + 2 * by, height + 2 * by}; }
  // How far p lies outside, along the axis it is farthest on; 0 inside.
  int DistanceTo(Point p) const {
    const int dx = std::max({left - p.x, p.x - (Right() - 1), 0});
    const int dy = std::max({top - p.y, p.y - (Bottom() - 1), 0});
    return std::max(dx, dy);
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Takes every area of `areas` that overlaps `area` (or the union grown from it) out of the list
// and returns their union with it, so the caller keeps separate areas and no pixel twice.
inline Rect AbsorbOverlapping(std::vector<Rect>& areas, Rect area) {
  for (auto it = areas.begin(); it != areas.end();) {
    if (it->Intersected(area).Empty()) {
      ++it;
      continue;
    }
    area = area.United(*it);
    areas.erase(it);
    it = areas.begin();
  }
  return area;
}

}  // namespace vcl
