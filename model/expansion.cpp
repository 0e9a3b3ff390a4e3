#include "model/expansion.h"

namespace tarvelio {

// The overview bar draws the whole rod at 0.2 px/mm with its elongation enlarged 25 times; the
// detail bar draws the rod's last 100 px with the elongation at 0.1 px/mm enlarged 75 times.
// The order of the multiplications and the truncation toward zero are part of the result: a
// few temperatures land a hair below a whole pixel.
RodState ComputeRod(const Material& material, int temperature) {
  const int deltaT = temperature - kReferenceTemperature;
  const double a = static_cast<double>(material.alpha);
  RodState rod{};
  rod.overviewWidth = static_cast<std::int32_t>(((200 * a) * deltaT) * 25 + 200);
  rod.detailWidth = static_cast<std::int32_t>(((100 * a) * deltaT) * 75 + 100);
  rod.elongation = (kRodLength * a) * deltaT;
  rod.length = rod.elongation + kRodLength;
  return rod;
}

}  // namespace tarvelio
