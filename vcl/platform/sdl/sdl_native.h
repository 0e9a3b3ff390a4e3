#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "vcl/platform/platform.h"

// What the SDL backend asks of the system beneath it, where SDL does not reach: on Linux X11
// (x11/) or Wayland (wayland/), whichever video driver SDL runs on (linux/linux_native.cpp
// picks), Win32 on Windows (win32/).
namespace vcl::platform::native {

// Before SDL's video starts: which of the system's video drivers it tries, in order. A driver
// named in SDL_VIDEODRIVER is taken as it stands.
void ChooseDriver();
// Starts SDL's video (SDL_InitSubSystem's result), leaving out what SDL would set up on the way
// that the program has no use for.
int StartVideo();
// Before the first window: a failed request of the window system must not end the process.
void GuardErrors();
// Before the surface is created: where the screen's own pixels are not what SDL can draw into
// (10 bits a channel), picks a form of them it can. Returns the window flags the system needs
// beyond borderless and hidden.
Uint32 PrepareSurface();
// The surface exists: from now on its loss is a close request, and its connection is kept.
// True when the system shows the surface's pixels itself (ShowComposed below) instead of through
// SDL's window surface. Throws StartFailure when it should and cannot.
bool Attach(SDL_Window* surface);
// Where Attach said so: puts the areas on the surface as platform::ShowComposed does.
void ShowComposed(std::span<const Rect> areas, const ComposePart& compose);
// The surface's name and icon for the desktop, before it is shown. False when the system takes
// no more than SDL's one picture (SDL_SetWindowIcon then sets the largest).
bool DescribeSurface(std::span<const IconImage> icons);
// Asks for the surface to be shown full screen, before it is first shown.
void AskFullScreen();
// Where SDL's window surface shows the pixels: makes `pixel`, in the surface's own format, what
// the system paints wherever the surface is shown or exposed and nothing was put (an X window's
// background). False where the system has no such colour.
bool SetBackground(std::uint32_t pixel);
// Shows the background set above over these areas of the surface.
void ShowBackground(std::span<const Rect> areas);
// The desktop's text scaling, 1 where it sets none.
double DesktopScale();
// Once a change: the new scaling, where it follows the surface rather than a setting (a Wayland
// output's scale, after the surface moved or the output changed).
std::optional<double> TakeScaleChange();
// Once: true when the surface was lost in a way SDL does not report.
bool TakeSurfaceLost();
// A raw window-system event: true with `out` filled when it means something to the layer. It
// may also act on the surface itself (a screen that changed size). A press of one of the three
// usual buttons on the surface comes out as MouseDown where the system reports presses apart
// from SDL (sdl_events.cpp passes it on only when SDL drops its own).
bool TranslateSystemEvent(const SDL_SysWMmsg& message, Event& out);
// The system's own modal error box; false when it cannot show one.
bool ShowErrorBox(const std::string& title, const std::string& message);
// The same box where the display could not be opened: false where the box needs one.
bool ShowErrorBoxWithoutDisplay(const std::string& title, const std::string& message);

}  // namespace vcl::platform::native
