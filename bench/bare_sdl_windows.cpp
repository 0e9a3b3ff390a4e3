// A bare SDL2 program for Windows that opens the window Tarvelio opens: one borderless window at
// the display's bounds, black, with the 800 x 600 main window's face in the middle. Start-up under
// Wine is measured against it from outside (tests/windows: launch to the first frame on the
// screen), so it draws one frame and then waits like the program does.
//
// It ends with 0 on a close request (Alt+F4) and with 10 + the button on a mouse press, so a
// test sees that input reached it. With a file name as its argument it writes there what SDL
// found: the video driver, the display's bounds and DPI, the surface's pixel format.
#include <SDL.h>

#include <cstdio>

namespace {

void Report(const char* path, SDL_Window* window, const SDL_Rect& display) {
  std::FILE* f = std::fopen(path, "w");
  if (f == nullptr) return;
  float ddpi = 0, hdpi = 0, vdpi = 0;
  SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  std::fprintf(f, "driver=%s\ndisplay=%d,%d,%d,%d\ndpi=%.0f\nformat=%s\n",
               SDL_GetCurrentVideoDriver(), display.x, display.y, display.w, display.h, hdpi,
               surface != nullptr ? SDL_GetPixelFormatName(surface->format->format) : "none");
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Rect display{};
  if (SDL_GetDisplayBounds(0, &display) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("Tarvelio", display.x, display.y, display.w, display.h,
                                        SDL_WINDOW_BORDERLESS);
  if (window == nullptr) return 1;
  const SDL_Rect face{(display.w - 800) / 2, (display.h - 600) / 2, 800, 600};
  auto draw = [&] {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s == nullptr) return false;
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    SDL_FillRect(s, &face, SDL_MapRGB(s->format, 0xF7, 0xF7, 0xEF));
    return SDL_UpdateWindowSurface(window) == 0;
  };
  if (!draw()) return 1;
  if (argc > 1) Report(argv[1], window, display);

  SDL_Event e;
  while (SDL_WaitEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        SDL_Quit();
        return 0;
      case SDL_MOUSEBUTTONDOWN:
        SDL_Quit();
        return 10 + e.button.button;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED && !draw()) return 1;
        break;
      default:
        break;
    }
  }
  return 1;
}
