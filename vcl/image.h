#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/bitmap.h"
#include "vcl/control.h"

namespace vcl {

// A picture held by a control. Its pixels never change in place: loading gives the picture new
// ones, so a copy shares them cheaply and is the same drawing until either is loaded again.
class TPicture {
 public:
  const Bitmap& Graphic() const { return drawing_->once; }
  bool Empty() const { return Graphic().Empty(); }
  int Width() const { return Graphic().width; }
  int Height() const { return Graphic().height; }

  void Assign(const TPicture& other) { *this = other; }
  // Decodes a stored BMP or JPEG; throws Exception when it is not a picture we read.
  void LoadFromBytes(std::span<const std::uint8_t> bytes);
  // The same drawing with two and three times the pixels ("name@2x.ext", "name@3x.ext"), kept
  // undecoded until a scale needs them. Bytes must outlive the picture (embedded data does).
  void SetLargerVersions(std::span<const std::uint8_t> twice, std::span<const std::uint8_t> thrice);
  // The picture at `width` x `height` pixels for drawing at `scale`: resampled by area average
  // from the smallest version at or above the scale (the largest above that; a version that is
  // missing or does not decode leaves the next smaller one). Made afresh on every call: the
  // control that shows it keeps what it needs.
  Bitmap Scaled(int width, int height, double scale) const;
  bool SameDrawing(const TPicture& other) const { return drawing_ == other.drawing_; }

 private:
  struct Drawing {
    Bitmap once;
    std::array<std::span<const std::uint8_t>, 2> larger;  // 2x and 3x, undecoded
  };

  std::shared_ptr<const Drawing> drawing_ = std::make_shared<const Drawing>();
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
  // The picture's pixels to fill `device` (its scaled rectangle) at `scale`: the stored ones at
  // their own size, else one of the resampled ones kept here, made when first needed.
  const Bitmap& Shown(const Rect& device, double scale);

  struct Resampled {
    TPicture from;
    Bitmap bitmap;
  };
  // The most recent last. Two: the commentary buttons swap two pictures under the pointer, and
  // a zoom step shows two sizes in turn.
  std::vector<Resampled> resampled_;
};

}  // namespace vcl
