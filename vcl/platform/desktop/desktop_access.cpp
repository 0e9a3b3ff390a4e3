// Accessibility on the desktop: none.
#include "vcl/platform/platform.h"

namespace vcl::platform {

// A desktop screen reader would read the program over the accessibility bus (AT-SPI on Linux,
// UI Automation on Windows), which SDL does not speak and the program does not join.
void PublishAccessibility(const AccessibilityDescription&) {}
bool TakesAccessibility() {
  return false;
}

}  // namespace vcl::platform
