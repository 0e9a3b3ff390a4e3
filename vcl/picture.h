#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vcl/bitmap.h"

namespace vcl {

// A picture held by a control. Its pixels never change in place: loading gives the picture new
// ones, so a copy shares them cheaply and is the same drawing until either is loaded again.
class TPicture {
 public:
  // The drawing at its own size; a stored picture is decoded here, the first time.
  const Bitmap& Graphic() const;
  bool Empty() const { return drawing_->width == 0; }
  int Width() const { return drawing_->width; }
  int Height() const { return drawing_->height; }

  void Assign(const TPicture& other) { *this = other; }
  // Decodes a BMP or JPEG at once; throws Exception when it is not a picture we read.
  void LoadFromBytes(std::span<const std::uint8_t> bytes);
  // The stored picture of that name (vcl::FindResource) with its versions of two and three
  // times the pixels ("name@2x.ext", "name@3x.ext"), stored or to come later. Only the header
  // is read here: each version is decoded when a scale first draws from it, and a picture no
  // one shows never is. Pictures loaded by one name share one drawing. Throws Exception when
  // there is no such picture or its header is not one we read.
  void LoadFromResource(std::string_view name);
  // The same drawing with two and three times the pixels, kept undecoded until a scale needs
  // them. Bytes must outlive the picture (embedded data does).
  void SetLargerVersions(std::span<const std::uint8_t> twice, std::span<const std::uint8_t> thrice);
  // The picture at `width` x `height` pixels for drawing at `scale`: resampled by area average
  // from the smallest version at or above the scale (the largest above that; a version that is
  // missing or does not decode leaves the next smaller one). Made afresh on every call: the
  // control that shows it keeps what it needs.
  Bitmap Scaled(int width, int height, double scale) const;
  // What Scaled draws from at `scale` now: the bytes of the version it starts from, null for
  // the picture's own pixels. It changes when a version that was on its way arrives.
  const std::uint8_t* Source(double scale) const;
  // Whether the version `scale` wants is still to come (on a page, the larger pictures are
  // fetched for the scales that want them): asked for here the first time; true until it has
  // arrived or could not be had. A version that failed is not asked for again.
  bool Awaits(double scale) const;
  bool SameDrawing(const TPicture& other) const { return drawing_ == other.drawing_; }

 private:
  struct Drawing {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> bytes;  // a stored picture's own, undecoded until drawn
    mutable std::optional<Bitmap> once;   // its pixels, once decoded
    std::string name;                     // the stored picture's: its versions are named after it
    mutable std::array<std::span<const std::uint8_t>, 2> larger;  // 2x and 3x, undecoded
  };

  // The bytes of the version of `factor` (2 or 3) times the pixels; empty while it is not here.
  std::span<const std::uint8_t> Version(int factor) const;

  std::shared_ptr<const Drawing> drawing_ = std::make_shared<const Drawing>();
};

// The stored name of a picture's version at `factor` times the pixels: "kom.jpg" -> "kom@2x.jpg".
std::string LargerVersionName(std::string_view name, int factor);

}  // namespace vcl
