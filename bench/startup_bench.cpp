// Start to first frame and peak memory of the program, side by side with a bare SDL2 program
// that opens the same two windows and shows one frame in each: the floor any SDL program pays.
//
// The floor has to name SDL itself, so this file is the one place outside vcl/platform that
// does. Each sample is a fresh process (this binary re-run with a mode), so dynamic loading and
// first-touch costs count for both. Needs a display: run under Xvfb (bench/run-benchmarks.sh).
#include <SDL.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "vcl/application.h"

extern char** environ;

namespace {

int OursToFirstFrame() {
  PrepareApplication();
  vcl::Application->MainForm()->Show();  // what the event loop does first
  vcl::Application->PaintForms();
  std::fflush(nullptr);
  _exit(0);  // the frames are on the server; stop the clock
}

// `accelerated`: SDL's window surface through GL, the one way SDL 2.26 has one on Wayland.
int FloorToFirstFrame(bool accelerated) {
  if (!accelerated) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Rect display{};
  SDL_GetDisplayBounds(0, &display);
  const SDL_Rect bounds[] = {
      display, {display.x + (display.w - 800) / 2, display.y + (display.h - 600) / 2, 800, 600}};
  const Uint32 colours[] = {0x000000, 0xF7F7EF};
  for (int i : {1, 0}) {
    SDL_Window* w = SDL_CreateWindow("floor", bounds[i].x, bounds[i].y, bounds[i].w, bounds[i].h,
                                     SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (w == nullptr) return 1;
    SDL_Surface* s = SDL_GetWindowSurface(w);
    if (s == nullptr) return 1;
    SDL_FillRect(
        s, nullptr,
        SDL_MapRGB(s->format, colours[i] >> 16, (colours[i] >> 8) & 0xFF, colours[i] & 0xFF));
    SDL_UpdateWindowSurface(w);
    SDL_ShowWindow(w);
    SDL_RaiseWindow(w);
    SDL_UpdateWindowSurface(w);
  }
  _exit(0);
}

struct Sample {
  double ms;
  long peakKb;
};

Sample RunOnce(const char* self, const char* mode) {
  const char* argv[] = {self, mode, nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, self, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return {-1, -1};
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, -1};
  return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "ours") == 0) return OursToFirstFrame();
  if (argc > 1 && std::strcmp(argv[1], "floor") == 0) return FloorToFirstFrame(false);
  if (argc > 1 && std::strcmp(argv[1], "floor-gl") == 0) return FloorToFirstFrame(true);

  // ROUNDS, and --gl-floor for a floor drawn through GL (on Wayland, where SDL has no other).
  int rounds = 21;
  const char* floorMode = "floor";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gl-floor") == 0) {
      floorMode = "floor-gl";
    } else {
      rounds = std::max(1, std::atoi(argv[i]));
    }
  }
  std::vector<double> oursMs, floorMs;
  std::vector<long> oursKb, floorKb;
  // Interleaved, so drift on a shared machine hits both alike.
  for (int i = 0; i < rounds; ++i) {
    const Sample f = RunOnce(argv[0], floorMode);
    const Sample o = RunOnce(argv[0], "ours");
    if (f.ms < 0 || o.ms < 0) {
      std::fprintf(stderr, "a run failed (is there a display?)\n");
      return 1;
    }
    floorMs.push_back(f.ms);
    oursMs.push_back(o.ms);
    floorKb.push_back(f.peakKb);
    oursKb.push_back(o.peakKb);
  }
  const double mo = Median(oursMs), mf = Median(floorMs);
  const long ko = Median(oursKb), kf = Median(floorKb);
  const char* floorName = std::strcmp(floorMode, "floor") == 0 ? "bare SDL2" : "bare SDL2 on GL";
  std::printf("start to first frame, median of %d: ours %.1f ms, %s %.1f ms, ratio %.2f\n", rounds,
              mo, floorName, mf, mo / mf);
  std::printf("peak resident memory, median: ours %ld KiB, %s %ld KiB, ratio %.2f\n", ko, floorName,
              kf, static_cast<double>(ko) / static_cast<double>(kf));
  return 0;
}
