// The floor of the start-up on Linux (bench/startup_bench.cpp runs it beside the program): what
// any SDL2 program pays to show what the program shows, one borderless window at the display's
// bounds, black with the 800 x 600 main window's face in the middle, for one frame; the floor
// bare_sdl_windows.cpp is on Windows. Its own executable, linked with SDL2 alone, so that it loads
// none of the program's libraries. It reaches no message bus, as the program does not: with no
// session bus libdbus would start a bus daemon on every run, which is no part of showing a window.
//
// With "gl", SDL's window surface goes through GL, the one way SDL 2.26 has one on Wayland.
// Ends with status 0 once the frame is on the server, 1 when SDL could not show it.
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  if (argc < 2 || std::strcmp(argv[1], "gl") != 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Rect display{};
  if (SDL_GetDisplayBounds(0, &display) != 0) return 1;
  SDL_Window* window =
      SDL_CreateWindow("floor", display.x, display.y, display.w, display.h, SDL_WINDOW_BORDERLESS);
  if (window == nullptr) return 1;
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (s == nullptr) return 1;
  const SDL_Rect face{(s->w - 800) / 2, (s->h - 600) / 2, 800, 600};
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  SDL_FillRect(s, &face, SDL_MapRGB(s->format, 0xF7, 0xF7, 0xEF));
  if (SDL_UpdateWindowSurface(window) != 0) return 1;
  _exit(0);  // the frame is on the server; stop the clock
}
