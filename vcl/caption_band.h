#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vcl/canvas.h"
#include "vcl/captions.h"
#include "vcl/geometry.h"

namespace vcl {

// The captions of the program's sound, shown one cue at a time in a band of the black screen
// right below the window they belong to, never over it: white Liberation Sans larger than any
// text of the window, centred, at most two lines, scaled with the window.
class CaptionBand {
 public:
  // In the window's own pixels. The page's loader has kHeight from here (web/CMakeLists.txt).
  static constexpr int kHeight = 76;
  static constexpr int kFontHeight = 24;
  static constexpr int kMaxLineWidth = 720;

  void SetCues(std::vector<Cue> cues);

  // Shows the cue at that point of the sound, or none when no sound plays; true when what the
  // band shows changed.
  bool ShowAt(std::optional<int> ms);
  // How long after `ms` the cue shown next differs; nothing when no cue comes any more.
  std::optional<int> NextChangeAfter(int ms) const;

  // Where the band of a window at `window` (screen coordinates, at `scale`) lies: below it, as
  // wide, within the screen.
  static Rect BoundsBelow(const Rect& window, double scale, const Rect& screen);
  // The band as it shows now at that size and scale, painted when that changed; null when it
  // shows no cue.
  const Canvas* Frame(const Rect& bounds, double scale);

 private:
  std::vector<Cue> cues_;
  const Cue* shown_ = nullptr;
  std::optional<Canvas> frame_;
  const Cue* painted_ = nullptr;
  double paintedScale_ = 0;
};

}  // namespace vcl
