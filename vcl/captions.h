#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/canvas.h"
#include "vcl/font.h"

namespace vcl {

// One caption of a recording: its text, shown from startMs until endMs into the sound.
struct Cue {
  int startMs = 0;
  int endMs = 0;
  std::string text;
  bool operator==(const Cue&) const = default;
};

// Reads a recording's captions: UTF-8, one cue a line, "start<TAB>end<TAB>text" with the times
// in whole milliseconds, in order and not overlapping. Throws Exception naming the line that is
// not so.
std::vector<Cue> ReadCues(std::string_view text);

// The cue shown at that point of the sound; none between cues and after the last.
const Cue* CueAt(std::span<const Cue> cues, int ms);

// The whole text of the cues, as one paragraph (what a screen reader reads instead of the
// sound).
std::string CuesText(std::span<const Cue> cues);

// A caption as it is shown: at most two lines, each no wider than maxWidth where a break between
// words allows, balanced so that neither is much longer than the other.
std::vector<std::string> CaptionLines(const TFont& font, std::string_view text, int maxWidth);

}  // namespace vcl
