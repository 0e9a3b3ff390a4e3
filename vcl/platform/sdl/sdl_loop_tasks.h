#pragma once

#include <SDL.h>

#include "vcl/platform/platform.h"

namespace vcl::platform::detail {

// Work that another thread (SDL's audio thread) hands to the loop's thread (PostToLoop) travels
// as an SDL event: it wakes the loop's wait and runs there, between the user's events.

// For the event pump: runs the task an event carries and says whether it was one.
bool RunIfLoopTask(const SDL_Event& event);

}  // namespace vcl::platform::detail
