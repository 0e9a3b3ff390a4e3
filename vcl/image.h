#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "vcl/bitmap.h"
#include "vcl/control.h"

namespace vcl {

// A picture held by a control. Assigning copies: each holder keeps its own pixels.
class TPicture {
 public:
  const Bitmap& Graphic() const { return bitmap_; }
  bool Empty() const { return bitmap_.Empty(); }
  int Width() const { return bitmap_.width; }
  int Height() const { return bitmap_.height; }

  void Assign(const TPicture& other) { *this = other; }
  // Decodes a stored BMP or JPEG; throws Exception when it is not a picture we read.
  void LoadFromBytes(std::span<const std::uint8_t> bytes);
  // The same drawing with two and three times the pixels ("name@2x.ext", "name@3x.ext"), kept
  // undecoded until a scale needs them. Bytes must outlive the picture (embedded data does).
  void SetLargerVersions(std::span<const std::uint8_t> twice, std::span<const std::uint8_t> thrice);
  // The picture at `width` x `height` pixels for drawing at `scale`: resampled by area average
  // from the smallest version at or above the scale (the largest above that). Kept until another
  // size is asked for; copies of the picture share it.
  const Bitmap& Scaled(int width, int height, double scale) const;

 private:
  struct Versions {
    std::array<std::span<const std::uint8_t>, 2> bytes;  // 2x and 3x
    std::array<Bitmap, 2> decoded;
    std::vector<Bitmap> sized;  // most recent last
  };

  Bitmap bitmap_;
  std::shared_ptr<Versions> versions_ = std::make_shared<Versions>();
};

// The stored name of a picture's version at `factor` times the pixels: "kom.jpg" -> "kom@2x.jpg".
std::string LargerVersionName(std::string_view name, int factor);

class TImage : public TControl {
 public:
  TPicture Picture;
  bool AutoSize = false;

  // Copies a picture in and, with AutoSize, takes its size.
  void SetPicture(const TPicture& picture);

  void Paint(Painter& painter) override;
  bool SetProperty(std::string_view name, const PropertyValue& value) override;
  void Loaded() override { AdjustSize(); }

 private:
  void AdjustSize();
};

}  // namespace vcl
