#include "vcl/image.h"

#include "vcl/exception.h"
#include "vcl/painter.h"
#include "vcl/picture_decoders.h"
#include "vcl/property_value.h"
#include "vcl/resample.h"
#include "vcl/resources.h"

namespace vcl {

void TPicture::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  bitmap_ = DecodePicture(bytes);
  versions_ = std::make_shared<Versions>();
}

void TPicture::SetLargerVersions(std::span<const std::uint8_t> twice,
                                 std::span<const std::uint8_t> thrice) {
  versions_ = std::make_shared<Versions>();
  versions_->bytes = {twice, thrice};
}

const Bitmap& TPicture::Scaled(int width, int height, double scale) const {
  std::vector<Bitmap>& sized = versions_->sized;
  for (const Bitmap& b : sized) {
    if (b.width == width && b.height == height) return b;
  }
  // 1x up to scale 1, 2x up to 2, 3x beyond; a version that is missing or does not decode
  // leaves the next smaller one to be resampled.
  const Bitmap* from = &bitmap_;
  const int wanted = scale <= 1.0 ? 0 : (scale <= 2.0 ? 1 : 2);
  for (int k = wanted; k >= 1; --k) {
    Bitmap& decoded = versions_->decoded[static_cast<std::size_t>(k - 1)];
    const auto bytes = versions_->bytes[static_cast<std::size_t>(k - 1)];
    if (decoded.Empty() && !bytes.empty()) {
      try {
        decoded = DecodePicture(bytes);
      } catch (const Exception&) {
        versions_->bytes[static_cast<std::size_t>(k - 1)] = {};
      }
    }
    if (!decoded.Empty()) {
      from = &decoded;
      break;
    }
  }
  // A picture is shown at one size at a time (two while the scale changes).
  constexpr std::size_t kKept = 2;
  if (sized.size() >= kKept) sized.erase(sized.begin());
  sized.push_back(ResampleAreaAverage(*from, width, height));
  return sized.back();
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

void TImage::Paint(Painter& painter) {
  painter.DrawPicture({0, 0}, Picture);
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
