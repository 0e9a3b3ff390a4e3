#pragma once

#include <SDL.h>

// The surface's pixels on Wayland, in shared-memory buffers of our own at the output's pixel
// size, attached to SDL's wl_surface (wayland_buffers.cpp).
namespace vcl::platform::wayland {

// Finds SDL's connection and surface and binds the compositor's shared memory. Throws
// StartFailure when there is none.
void AttachBuffers(SDL_Window* surface);

}  // namespace vcl::platform::wayland
