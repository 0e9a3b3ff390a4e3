#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "vcl/bitmap.h"
#include "vcl/control.h"
#include "vcl/picture.h"

namespace vcl {

// Paints again the images drawn from a smaller version while the one their scale wants was on
// its way: called when an awaited version has come, or could not be had.
void RepaintImagesStandingIn();

class TImage : public TControl {
 public:
  TImage() = default;
  ~TImage() override;
  TImage(const TImage&) = delete;
  TImage& operator=(const TImage&) = delete;

  TPicture Picture;
  bool AutoSize = false;

  // Copies a picture in and, with AutoSize, takes its size.
  void SetPicture(const TPicture& picture);

  void Paint(Painter& painter) override;
  bool AwaitsResources() override;
  bool SetProperty(std::string_view name, const PropertyValue& value) override;
  void Loaded() override { AdjustSize(); }

 private:
  void AdjustSize();
  // The picture's pixels to fill `device` (its scaled rectangle) at `scale`: the stored ones at
  // their own size, else one of the resampled ones kept here, made when first needed.
  const Bitmap& Shown(const Rect& device, double scale);

  struct Resampled {
    TPicture from;
    const std::uint8_t* source;  // the version it was made from (TPicture::Source)
    Bitmap bitmap;
  };
  // The most recent last. Two: the commentary buttons swap two pictures under the pointer, and
  // a zoom step shows two sizes in turn.
  std::vector<Resampled> resampled_;
};

}  // namespace vcl
