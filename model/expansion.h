#pragma once

#include <cstdint>

#include "model/material.h"

namespace tarvelio {

// What one rod looks like at one temperature.
struct RodState {
  std::int32_t overviewWidth;  // px
  std::int32_t detailWidth;    // px
  double length;               // mm
  double elongation;           // mm
};

RodState ComputeRod(const Material& material, int temperature);

}  // namespace tarvelio
