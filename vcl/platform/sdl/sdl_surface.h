#pragma once

#include <SDL.h>

// The SDL backend's one window, shared by its files.
namespace vcl::platform::sdl {

// The surface; null before it is opened.
SDL_Window* Surface();
// Follows the display under the surface when it changed (another resolution, a projector).
void FitToDisplay();
// The surface's pixels over SDL's window coordinates, which pointer events are given in: the
// output's scale on Wayland, 1 elsewhere.
double PixelRatio();

}  // namespace vcl::platform::sdl
