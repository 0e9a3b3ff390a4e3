#include "vcl/caption_band.h"

#include <algorithm>

#include "vcl/font.h"
#include "vcl/scale.h"

namespace vcl {

void CaptionBand::SetCues(std::vector<Cue> cues) {
  cues_ = std::move(cues);
  shown_ = nullptr;
  painted_ = nullptr;
  frame_.reset();
}

bool CaptionBand::ShowAt(std::optional<int> ms) {
  const Cue* cue = ms ? CueAt(cues_, *ms) : nullptr;
  if (cue == shown_) return false;
  shown_ = cue;
  return true;
}

std::optional<int> CaptionBand::NextChangeAfter(int ms) const {
  for (const Cue& cue : cues_) {
    if (cue.startMs > ms) return cue.startMs - ms;
    if (cue.endMs > ms) return cue.endMs - ms;
  }
  return std::nullopt;
}

Rect CaptionBand::BoundsBelow(const Rect& window, double scale, const Rect& screen) {
  const int top = window.Bottom();
  const int height = std::min(ScaleEdge(kHeight, scale), screen.Bottom() - top);
  return {window.left, top, window.width, std::max(0, height)};
}

const Canvas* CaptionBand::Frame(const Rect& bounds, double scale) {
  if (shown_ == nullptr || bounds.Empty()) return nullptr;
  if (frame_ && painted_ == shown_ && paintedScale_ == scale && frame_->Width() == bounds.width &&
      frame_->Height() == bounds.height) {
    return &*frame_;
  }
  frame_.reset();  // the old goes before the new is made
  frame_.emplace(bounds.width, bounds.height, ToXrgb(clBlack));
  // Broken as at 100 %, so that a caption reads the same at every scale (hinting changes the
  // widths a little from one size to another, and could move a break).
  const std::vector<std::string> lines =
      CaptionLines({"Arial", kFontHeight, clWhite}, shown_->text, kMaxLineWidth);
  const TFont font{"Arial", ScaleEdge(kFontHeight, scale), clWhite};
  const int lineHeight = MeasureText(font, "").height;
  int y = (bounds.height - lineHeight * static_cast<int>(lines.size())) / 2;
  for (const std::string& line : lines) {
    const int width = MeasureText(font, line).width;
    DrawText(*frame_, {(bounds.width - width) / 2, y}, font, line);
    y += lineHeight;
  }
  painted_ = shown_;
  paintedScale_ = scale;
  return &*frame_;
}

}  // namespace vcl
