#include "vcl/image.h"

#include "vcl/exception.h"
#include "vcl/painter.h"
#include "vcl/picture_decoders.h"
#include "vcl/property_value.h"
#include "vcl/resample.h"
#include "vcl/resources.h"

namespace vcl {

void TPicture::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  drawing_ = std::make_shared<const Drawing>(Drawing{DecodePicture(bytes), {}});
}

void TPicture::SetLargerVersions(std::span<const std::uint8_t> twice,
                                 std::span<const std::uint8_t> thrice) {
  drawing_ = std::make_shared<const Drawing>(Drawing{drawing_->once, {twice, thrice}});
}

Bitmap TPicture::Scaled(int width, int height, double scale) const {
  // 1x up to scale 1, 2x up to 2, 3x beyond.
  const int wanted = scale <= 1.0 ? 0 : (scale <= 2.0 ? 1 : 2);
  for (int k = wanted; k >= 1; --k) {
    const auto bytes = drawing_->larger[static_cast<std::size_t>(k - 1)];
    if (bytes.empty()) continue;
    Bitmap decoded;
    try {
      decoded = DecodePicture(bytes);
    } catch (const Exception&) {
      continue;
    }
    if (!decoded.Empty()) return ResampleAreaAverage(decoded, width, height);
  }
  return ResampleAreaAverage(drawing_->once, width, height);
}

std::string LargerVersionName(std::string_view name, int factor) {
  const std::size_t dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot);
  return std::string(stem) + "@" + std::to_string(factor) + "x" + std::string(ext);
}

void TImage::SetPicture(const TPicture& picture) {
  Picture.Assign(picture);
  AdjustSize();
  Invalidate();
}

void TImage::AdjustSize() {
  if (AutoSize && !Picture.Empty()) {
    SetBounds({Left(), Top(), Picture.Width(), Picture.Height()});
  }
}

const Bitmap& TImage::Shown(const Rect& device, double scale) {
  if (device.width == Picture.Width() && device.height == Picture.Height())
    return Picture.Graphic();
  for (const Resampled& r : resampled_) {
    if (r.from.SameDrawing(Picture) && r.bitmap.width == device.width &&
        r.bitmap.height == device.height) {
      return r.bitmap;
    }
  }
  constexpr std::size_t kKept = 2;
  if (resampled_.size() >= kKept) resampled_.erase(resampled_.begin());
  resampled_.push_back({Picture, Picture.Scaled(device.width, device.height, scale)});
  return resampled_.back().bitmap;
}

void TImage::Paint(Painter& painter) {
  const Rect device = painter.Map(Rect{0, 0, Picture.Width(), Picture.Height()});
  if (device.Empty()) return;
  painter.DrawBitmap({0, 0}, Shown(device, painter.Scale()));
  // Only where the page's focus can be on a picture that acts as a button.
  if (ShowsFocusCue()) painter.DottedFrame({0, 0, Width(), Height()}, ToXrgb(clBlack));
}

bool TImage::SetProperty(std::string_view name, const PropertyValue& value) {
  if (name == "AutoSize") {
    AutoSize = AsBool(value);
  } else if (name == "Picture") {
    // The description names a picture stored in the executable beside it.
    const std::string& resource = AsString(value);
    const std::span<const std::uint8_t> bytes = FindResource(resource);
    if (bytes.empty()) throw PropertyError("no stored picture '" + resource + "'");
    try {
      Picture.LoadFromBytes(bytes);
      Picture.SetLargerVersions(FindResource(LargerVersionName(resource, 2)),
                                FindResource(LargerVersionName(resource, 3)));
    } catch (const Exception& e) {
      throw PropertyError("picture '" + resource + "': " + e.Message());
    }
  } else {
    return TControl::SetProperty(name, value);
  }
  return true;
}

}  // namespace vcl
