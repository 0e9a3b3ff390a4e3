#pragma once

#include <SDL.h>

#include <optional>
#include <span>

#include "vcl/platform/linux/linux_native.h"
#include "vcl/platform/platform.h"

// The Wayland half of the Linux desktop's native calls (sdl_native.h says what each does), where
// SDL runs on its Wayland driver.
namespace vcl::platform::wayland {

// Whether SDL runs on its Wayland driver.
bool Active();
void ChooseDriver();
// Whether SDL_VIDEODRIVER named Wayland alone: a start that failed then says nothing of an X
// server beside the compositor (XWayland), which can still show the error box.
bool AskedAlone();
// SDL_WINDOW_ALLOW_HIGHDPI: the surface's pixels are the output's, not its logical size.
Uint32 SurfaceFlags();
// Finds SDL's wl_surface and the shared memory the pixels go through (wayland_buffers.cpp).
// Throws StartFailure when there is none.
void Attach(SDL_Window* surface);
void ShowComposed(std::span<const Rect> areas, const ComposePart& compose);
void AskFullScreen();
std::optional<double> TakeScaleChange();

// The calls as linux_native.cpp takes them, where SDL runs on its Wayland driver.
extern const native::WindowSystem kWindowSystem;

}  // namespace vcl::platform::wayland
