// What one slider step costs (the update and a full repaint), and building the main window
// from its stored description. No display: the window paints into its own canvas.
#include <benchmark/benchmark.h>

#include "ui/main.h"
#include "vcl/canvas.h"

namespace {

void BM_SliderStepUpdateAndRepaint(benchmark::State& state) {
  TForm1 form;
  form.Create();
  form.SetFocus();
  vcl::Canvas canvas(800, 600);
  bool up = true;
  for (auto _ : state) {
    // Alternating keeps every step a real change of all twelve bars and thirteen captions.
    form.KeyDown(up ? vcl::Key::End : vcl::Key::Home, false);
    up = !up;
    form.PaintTo(canvas);
    benchmark::DoNotOptimize(canvas.Data());
  }
}
BENCHMARK(BM_SliderStepUpdateAndRepaint)->Unit(benchmark::kMicrosecond);

void BM_SliderStepUpdateOnly(benchmark::State& state) {
  TForm1 form;
  form.Create();
  form.SetFocus();
  bool up = true;
  for (auto _ : state) {
    form.KeyDown(up ? vcl::Key::End : vcl::Key::Home, false);
    up = !up;
    benchmark::DoNotOptimize(form.aFe->Width());
  }
}
BENCHMARK(BM_SliderStepUpdateOnly)->Unit(benchmark::kMicrosecond);

void BM_CreateMainWindowFromDescription(benchmark::State& state) {
  for (auto _ : state) {
    TForm1 form;
    form.Create();
    benchmark::DoNotOptimize(form.teplota);
  }
}
BENCHMARK(BM_CreateMainWindowFromDescription)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
