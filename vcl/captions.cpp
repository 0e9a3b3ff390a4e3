#include "vcl/captions.h"

#include <algorithm>
#include <charconv>

#include "vcl/exception.h"

namespace vcl {

namespace {

std::string_view NextField(std::string_view& line) {
  const std::size_t tab = line.find('\t');
  const std::string_view field = line.substr(0, tab);
  line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
  return field;
}

std::optional<int> Milliseconds(std::string_view field) {
  int value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

std::vector<Cue> ReadCues(std::string_view text) {
  std::vector<Cue> cues;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::optional<int> start = Milliseconds(NextField(line));
    const std::optional<int> end = Milliseconds(NextField(line));
    const int previousEnd = cues.empty() ? 0 : cues.back().endMs;
    if (!start || !end || *start >= *end || *start < previousEnd || line.empty()) {
      throw Exception("Titulky mají na řádku " + std::to_string(lineNumber) +
                      " chybný čas nebo žádný text");
    }
    cues.push_back({*start, *end, std::string(line)});
  }
  return cues;
}

const Cue* CueAt(std::span<const Cue> cues, int ms) {
  const auto after = std::upper_bound(cues.begin(), cues.end(), ms,
                                      [](int at, const Cue& cue) { return at < cue.startMs; });
  if (after == cues.begin()) return nullptr;
  const Cue& cue = *(after - 1);
  return ms < cue.endMs ? &cue : nullptr;
}

std::string CuesText(std::span<const Cue> cues) {
  std::string text;
  for (const Cue& cue : cues) {
    if (!text.empty()) text += ' ';
    text += cue.text;
  }
  return text;
}

namespace {

// How well a line break between `first` and `second` reads: a break after a clause's comma is
// best, then one before a conjunction; a one-letter word (a, v, z...) never ends a line in Czech.
int BreakRank(std::string_view first, std::string_view second) {
  if (!first.empty() && (first.back() == ',' || first.back() == ';' || first.back() == ':')) {
    return 0;
  }
  for (const std::string_view conjunction : {"a ", "i ", "ale ", "nebo ", "že "}) {
    if (second.starts_with(conjunction)) return 1;
  }
  const std::size_t lastSpace = first.rfind(' ');
  const std::size_t lastWord = lastSpace == std::string_view::npos ? 0 : lastSpace + 1;
  return first.size() - lastWord == 1 ? 3 : 2;
}

}  // namespace

// Of the breaks that keep both lines within the width, the best ranked, and of those the one
// whose longer line is shortest (lines of like length read best). Where none keeps within it,
// the most balanced break.
std::vector<std::string> CaptionLines(const TFont& font, std::string_view text, int maxWidth) {
  if (MeasureText(font, text).width <= maxWidth) return {std::string(text)};
  std::size_t best = std::string_view::npos;
  int bestRank = 0;
  int bestWidth = 0;
  for (std::size_t space = text.find(' '); space != std::string_view::npos;
       space = text.find(' ', space + 1)) {
    const std::string_view first = text.substr(0, space);
    const std::string_view second = text.substr(space + 1);
    const int width = std::max(MeasureText(font, first).width, MeasureText(font, second).width);
    const int rank = width <= maxWidth ? BreakRank(first, second) : 4;
    if (best == std::string_view::npos || rank < bestRank ||
        (rank == bestRank && width < bestWidth)) {
      best = space;
      bestRank = rank;
      bestWidth = width;
    }
  }
  if (best == std::string_view::npos) return {std::string(text)};
  return {std::string(text.substr(0, best)), std::string(text.substr(best + 1))};
}

}  // namespace vcl
