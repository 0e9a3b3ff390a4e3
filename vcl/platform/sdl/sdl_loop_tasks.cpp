/*
 * Carries a function pointer and its context to the loop's thread inside a registered SDL event:
 * posting packs and pushes them, the event pump unpacks and calls, and dropping removes what is
 * still queued.
 */
#include "vcl/platform/sdl/sdl_loop_tasks.h"

#include <cstring>

namespace vcl::platform {
namespace {

Uint32 LoopTaskEventType() {
  static const Uint32 type = SDL_RegisterEvents(1);  // (Uint32)-1 when none are left
  return type;
}

// An event carries object pointers only; the task's address travels as bytes.
static_assert(sizeof(LoopTask) == sizeof(void*));

void* Packed(LoopTask task) {
  void* packed = nullptr;
  std::memcpy(&packed, &task, sizeof task);
  return packed;
}

LoopTask Unpacked(void* packed) {
  LoopTask task = nullptr;
  std::memcpy(&task, &packed, sizeof task);
  return task;
}

// SDL_FilterEvents discards an event when this returns 0; the context alone decides, whichever
// task was posted with it.
int KeepUnlessTaskOf(void* context, SDL_Event* event) {
  return event->type == LoopTaskEventType() && event->user.data2 == context ? 0 : 1;
}

}  // namespace

bool PostToLoop(LoopTask task, void* context) {
  const Uint32 type = LoopTaskEventType();
  if (type == static_cast<Uint32>(-1)) return false;
  SDL_Event event{};
  event.type = type;
  event.user.data1 = Packed(task);
  event.user.data2 = context;
  return SDL_PushEvent(&event) == 1;
}

// A task already taken off the queue is out of reach here and still uses its context.
void DropLoopTasks(void* context) {
  if (LoopTaskEventType() == static_cast<Uint32>(-1)) return;
  SDL_FilterEvents(KeepUnlessTaskOf, context);
}

namespace detail {

bool RunIfLoopTask(const SDL_Event& event) {
  // After a failed registration both sides could be (Uint32)-1 and match, hence the second test.
  if (event.type != LoopTaskEventType() || event.type == static_cast<Uint32>(-1)) return false;
  Unpacked(event.user.data1)(event.user.data2);
  return true;
}

}  // namespace detail

}  // namespace vcl::platform
