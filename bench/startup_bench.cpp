// Start to first frame and peak memory of the program, side by side with the floor: a bare SDL2
// program (bare_sdl_linux.cpp, tarvelio_startup_floor beside this executable) that shows what the
// program shows the way any SDL program would.
//
// Each sample is a fresh process (this binary re-run as the program, or the floor), so dynamic
// loading and first-touch costs count for both. Needs a display: run under Xvfb
// (bench/run-benchmarks.sh).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
  vcl::Application->Server().PaintForms();
  std::fflush(nullptr);
  _exit(0);  // the frames are on the server; stop the clock
}

struct Sample {
  double ms;
  long peakKb;
};

Sample RunOnce(const std::string& program, const char* mode) {
  const char* argv[] = {program.c_str(), *mode != '\0' ? mode : nullptr, nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) !=
      0) {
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

// The floor's executable, built beside this one.
std::string FloorProgram() {
  std::vector<char> self(4096);
  const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
  std::string path = length > 0 ? std::string(self.data(), static_cast<std::size_t>(length)) : "";
  return path.substr(0, path.rfind('/') + 1) + "tarvelio_startup_floor";
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "ours") == 0) return OursToFirstFrame();

  // ROUNDS, and --gl-floor for a floor drawn through GL (on Wayland, where SDL has no other).
  int rounds = 21;
  const char* floorMode = "";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gl-floor") == 0) {
      floorMode = "gl";
    } else {
      rounds = std::max(1, std::atoi(argv[i]));
    }
  }
  const std::string self = argv[0];
  const std::string floor = FloorProgram();
  std::vector<double> oursMs, floorMs;
  std::vector<long> oursKb, floorKb;
  // Interleaved, so drift on a shared machine hits both alike.
  for (int i = 0; i < rounds; ++i) {
    const Sample o = RunOnce(self, "ours");
    const Sample f = RunOnce(floor, floorMode);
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
  const char* floorName = *floorMode == '\0' ? "bare SDL2" : "bare SDL2 on GL";
  std::printf("start to first frame, median of %d: ours %.1f ms, %s %.1f ms, ratio %.2f\n", rounds,
              mo, floorName, mf, mo / mf);
  std::printf("peak resident memory, median: ours %ld KiB, %s %ld KiB, ratio %.2f\n", ko, floorName,
              kf, static_cast<double>(ko) / static_cast<double>(kf));
  return 0;
}
