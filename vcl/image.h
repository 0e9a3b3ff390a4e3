#pragma once

#include <string>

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

 private:
  Bitmap bitmap_;
};

class TImage : public TControl {
 public:
  TPicture Picture;
  bool AutoSize = false;

  // Copies a picture in and, with AutoSize, takes its size.
  void SetPicture(const TPicture& picture);

  void Paint(Canvas& canvas) override;
  bool SetProperty(std::string_view name, const PropertyValue& value) override;
  void Loaded() override { AdjustSize(); }

 private:
  void AdjustSize();
};

}  // namespace vcl
