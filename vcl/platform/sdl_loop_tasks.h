#pragma once

#include <SDL.h>

#include "vcl/platform/audio_output.h"

namespace vcl::platform::detail {

// Work that another thread (SDL's audio thread) hands to the user-interface thread: posted as
// an event, it wakes the event loop's wait and runs there, between the user's events.

// Callable from any thread once the media library's events have started. False when the event
// could not be queued (the events are not running, or the queue is full).
bool PostLoopTask(LoopTask task, void* context);

// Removes the queued tasks of that context that have not run yet.
void DropLoopTasks(void* context);

// For the event pump: runs the task an event carries and says whether it was one.
bool RunIfLoopTask(const SDL_Event& event);

}  // namespace vcl::platform::detail
