// The process on SDL: the system's part, then what the media library would decide for itself.
#include "vcl/platform/sdl/sdl_process.h"

#include <SDL.h>

#include "vcl/platform/platform.h"

namespace vcl::platform {

void PrepareProcess() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  native::PrepareProcess();
  // Read once, when the library's events first start. On Linux the process's own handlers end
  // it (posix_process.cpp); on Windows a GUI program gets no console events, and SDL's handlers
  // would only catch the C library's signals, which nothing here raises.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

}  // namespace vcl::platform
