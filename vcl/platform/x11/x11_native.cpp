// X11's table of the Linux desktop's native calls: X11 draws through SDL's window surface, so
// it shows no composed pixels itself and follows no output's scale.
#include "vcl/platform/x11/x11_native.h"

namespace vcl::platform::x11 {

const native::WindowSystem kWindowSystem{
    .prepareSurface =
        [] {
          PrepareSurface();
          return Uint32{0};
        },
    .attach =
        [](SDL_Window* surface) {
          Attach(surface);
          return false;
        },
    .showComposed = [](std::span<const Rect> /*areas*/, const ComposePart& /*compose*/) {},
    .describeSurface = DescribeSurface,
    .askFullScreen = AskFullScreen,
    .setBackground = SetBackground,
    .showBackground = ShowBackground,
    .desktopScale = DesktopScale,
    .takeScaleChange = []() -> std::optional<double> { return std::nullopt; },
    .takeSurfaceLost = TakeSurfaceLost,
    .translateSystemEvent = TranslateSystemEvent,
};

}  // namespace vcl::platform::x11
