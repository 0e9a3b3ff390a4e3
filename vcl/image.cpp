#include "vcl/image.h"

#include "vcl/exception.h"
#include "vcl/picture_decoders.h"
#include "vcl/property_value.h"
#include "vcl/resources.h"

namespace vcl {

void TPicture::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  bitmap_ = DecodePicture(bytes);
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

void TImage::Paint(Canvas& canvas) {
  if (!Picture.Empty()) canvas.DrawBitmap({0, 0}, Picture.Graphic());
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
    } catch (const Exception& e) {
      throw PropertyError("picture '" + resource + "': " + e.Message());
    }
  } else {
    return TControl::SetProperty(name, value);
  }
  return true;
}

}  // namespace vcl
