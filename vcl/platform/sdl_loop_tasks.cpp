#include "vcl/platform/sdl_loop_tasks.h"

namespace vcl::platform::detail {
namespace {

Uint32 LoopTaskEventType() {
  static const Uint32 type = SDL_RegisterEvents(1);  // (Uint32)-1 when none are left
  return type;
}

}  // namespace

bool PostLoopTask(const LoopTask& task) {
  const Uint32 type = LoopTaskEventType();
  if (type == static_cast<Uint32>(-1)) return false;
  SDL_Event event{};
  event.type = type;
  // The tasks are static objects: the pointer stays valid however long the event waits.
  event.user.data1 = const_cast<LoopTask*>(&task);
  return SDL_PushEvent(&event) == 1;
}

bool RunIfLoopTask(const SDL_Event& event) {
  if (event.type != LoopTaskEventType() || event.type == static_cast<Uint32>(-1)) return false;
  static_cast<const LoopTask*>(event.user.data1)->run();
  return true;
}

}  // namespace vcl::platform::detail
