/*
 * Derives the window's scale from a mode and the fit passed to each call, so a changed screen
 * takes effect at the next Scale. In, Out, Reset and ToggleFill all change the mode through Set.
 */
#include "vcl/zoom.h"

#include <algorithm>
#include <iterator>

#include "vcl/scale.h"

namespace vcl {

namespace {
// Scales closer than this are the same step (fits are quotients of whole pixels).
constexpr double kSame = 1e-6;
}  // namespace

double Zoom::FitScale(int width, int height, int screenWidth, int screenHeight) {
  if (width <= 0 || height <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1.0;
  double fit = std::min(static_cast<double>(screenWidth) / width,
                        static_cast<double>(screenHeight) / height);
  // The quotient can round up by an ulp; the scaled window must still fit.
  while (ScaleEdge(width, fit) > screenWidth || ScaleEdge(height, fit) > screenHeight) {
    fit -= kSame;
  }
  return fit;
}

double Zoom::Scale(double fit) const {
  switch (mode_) {
    case Mode::Fill:
      return fit;
    case Mode::Chosen:
      // Capping here leaves chosen_ intact: 3.0 shows as 2.2 while fit is 2.2, and as 3.0 again
      // once there is room.
      return std::min(chosen_, fit);
    case Mode::Default:
      break;
  }
  return defaultFills_ ? fit : std::min(default_, fit);
}

bool Zoom::Set(Mode mode, double chosen, double fit) {
  const double before = Scale(fit);
  mode_ = mode;
  chosen_ = chosen;
  // Compares shown scales, not modes: switching to Fill returns false if the default already
  // equalled fit.
  return Scale(fit) != before;
}

bool Zoom::In(double fit) {
  const double now = Scale(fit);
  for (double step : kSteps) {
    // With fit 2.2, going in from 2.0 skips 2.5 and ends at Fill.
    if (step > now + kSame && step < fit - kSame) return Set(Mode::Chosen, step, fit);
  }
  return fit > now + kSame && Set(Mode::Fill, fit, fit);
}

bool Zoom::Out(double fit) {
  const double now = Scale(fit);
  for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it) {
    if (*it < now - kSame && *it <= fit + kSame) return Set(Mode::Chosen, *it, fit);
  }
  // Already at or below the smallest step, so the mode stays as it was.
  return false;
}

bool Zoom::Reset(double fit) {
  return Set(Mode::Default, chosen_, fit);
}

bool Zoom::ToggleFill(double fit) {
  return Set(mode_ == Mode::Fill ? Mode::Default : Mode::Fill, chosen_, fit);
}

}  // namespace vcl
