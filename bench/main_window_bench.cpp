// What one slider step costs (the update, with a full repaint or with only what changed), and
// building the main window from its stored description. No display: the window paints into its own
// canvas.
#include <benchmark/benchmark.h>

#include "app/pozadi.h"
#include "ui/main.h"
#include "vcl/application.h"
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

// The same step, repainting only the parts that changed, as the event loop does.
void BM_SliderStepUpdateAndChangedRepaint(benchmark::State& state) {
  TForm1 form;
  form.Create();
  form.SetFocus();
  form.SetScale(static_cast<double>(state.range(0)) / 100);
  vcl::Canvas canvas(form.ScaledWidth(), form.ScaledHeight());
  form.PaintTo(canvas);
  bool up = true;
  for (auto _ : state) {
    form.KeyDown(up ? vcl::Key::End : vcl::Key::Home, false);
    up = !up;
    benchmark::DoNotOptimize(form.PaintChanged(canvas));
  }
}
// At the design size, and at twice it (four times the pixels). Argument: the scale in percent.
BENCHMARK(BM_SliderStepUpdateAndChangedRepaint)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// One degree at a time, as a drag or an arrow key moves it.
void BM_SliderOneDegreeAndChangedRepaint(benchmark::State& state) {
  TForm1 form;
  form.Create();
  form.SetFocus();
  vcl::Canvas canvas(800, 600);
  form.PaintTo(canvas);
  for (auto _ : state) {
    form.KeyDown(form.teplota->Position() >= 350 ? vcl::Key::Home : vcl::Key::Right, false);
    benchmark::DoNotOptimize(form.PaintChanged(canvas));
  }
}
BENCHMARK(BM_SliderOneDegreeAndChangedRepaint)->Unit(benchmark::kMicrosecond);

// A zoom key on a 1920 x 1080 screen, 125 % <-> 150 %: the window painted anew at the new scale
// and the screen composed, as the loop does before showing it.
void BM_ZoomChangeRepaintAt1920x1080(benchmark::State& state) {
  vcl::TApplication app;
  vcl::TApplication* const saved = vcl::Application;
  vcl::Application = &app;
  vcl::platform::Event event;
  event.type = vcl::platform::EventType::ScreenResized;
  event.width = 1920;
  event.height = 1080;
  app.HandleEvent(event);
  app.Server().SetDefaultScale(1.25);
  app.CreateForm(Form2);
  app.CreateForm(Form1);
  app.MainForm()->Show();
  app.Server().PaintForms();
  vcl::Canvas screen(1920, 1080);
  bool in = true;
  for (auto _ : state) {
    event.type = vcl::platform::EventType::KeyDown;
    event.ctrl = true;
    event.key = in ? vcl::Key::Plus : vcl::Key::Minus;
    in = !in;
    app.HandleEvent(event);
    app.Server().PaintForms();
    app.Server().ComposeScreen(screen);
    benchmark::DoNotOptimize(screen.Data());
  }
  vcl::Application = saved;
}
BENCHMARK(BM_ZoomChangeRepaintAt1920x1080)->Unit(benchmark::kMillisecond);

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
