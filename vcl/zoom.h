#pragma once

namespace vcl {

// The scale a window is shown at: the desktop's own text scaling unless the user chose another,
// never more than fits the screen. Nothing is stored: every start begins at the default.
class Zoom {
 public:
  // The zoom keys step through these, then to filling the screen.
  static constexpr double kSteps[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0};

  // The largest scale at which a width x height window fits a screen (screenWidth x
  // screenHeight).
  static double FitScale(int width, int height, int screenWidth, int screenHeight);

  void SetDefault(double scale) {
    default_ = scale > 0 ? scale : 1.0;
    defaultFills_ = false;
  }
  // By default, as large as fits (a page that is the screen).
  void SetDefaultFill() { defaultFills_ = true; }
  double Default() const { return default_; }
  bool Filling() const { return mode_ == Mode::Fill; }

  // The scale to show at when `fit` is the largest that fits.
  double Scale(double fit) const;

  // Each returns whether the scale changed.
  bool In(double fit);
  bool Out(double fit);
  bool Reset(double fit);
  bool ToggleFill(double fit);

 private:
  enum class Mode { Default, Chosen, Fill };
  bool Set(Mode mode, double chosen, double fit);

  double default_ = 1.0;
  bool defaultFills_ = false;
  Mode mode_ = Mode::Default;
  double chosen_ = 1.0;
};

}  // namespace vcl
