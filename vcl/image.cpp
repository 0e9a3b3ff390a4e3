#include "vcl/image.h"

#include <algorithm>
#include <utility>

#include "vcl/exception.h"
#include "vcl/painter.h"
#include "vcl/property_value.h"
#include "vcl/resources.h"

namespace vcl {

namespace {

// Never destroyed: images are destroyed with the application's forms, after the static
// destructors would have run.
std::vector<TImage*>& StandingIn() {
  // The images drawn from a smaller version while the one their scale wants is on its way:
  // painted again when it has come, or could not be had.
  static auto* images = new std::vector<TImage*>;
  return *images;
}

}  // namespace

void RepaintImagesStandingIn() {
  for (TImage* image : std::exchange(StandingIn(), {})) image->Invalidate();
}

TImage::~TImage() {
  std::erase(StandingIn(), this);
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
  // Drawn meanwhile from what is here, and again when the answer comes.
  if (Picture.Awaits(scale) &&
      std::find(StandingIn().begin(), StandingIn().end(), this) == StandingIn().end()) {
    StandingIn().push_back(this);
  }
  const std::uint8_t* source = Picture.Source(scale);
  for (const Resampled& r : resampled_) {
    if (r.from.SameDrawing(Picture) && r.source == source && r.bitmap.width == device.width &&
        r.bitmap.height == device.height) {
      return r.bitmap;
    }
  }
  constexpr std::size_t kKept = 2;
  if (resampled_.size() >= kKept) resampled_.erase(resampled_.begin());
  resampled_.push_back({Picture, source, Picture.Scaled(device.width, device.height, scale)});
  return resampled_.back().bitmap;
}

void TImage::Paint(Painter& painter) {
  const Rect device = painter.Map(Rect{0, 0, Picture.Width(), Picture.Height()});
  if (device.Empty()) return;
  painter.DrawBitmap({0, 0}, Shown(device, painter.Scale()));
  // Only where the page's focus can be on a picture that acts as a button.
  if (ShowsFocusCue()) painter.DottedFrame({0, 0, Width(), Height()}, ToXrgb(clBlack));
}

bool TImage::AwaitsResources() {
  return Picture.Awaits(ParentScale());
}

bool TImage::SetProperty(std::string_view name, const PropertyValue& value) {
  if (name == "AutoSize") {
    AutoSize = AsBool(value);
  } else if (name == "Picture") {
    // The description names a picture stored in the executable beside it.
    const std::string& resource = AsString(value);
    if (FindResource(resource).empty()) throw PropertyError("no stored picture '" + resource + "'");
    try {
      Picture.LoadFromResource(resource);
    } catch (const Exception& e) {
      throw PropertyError("picture '" + resource + "': " + e.Message());
    }
  } else {
    return TControl::SetProperty(name, value);
  }
  return true;
}

}  // namespace vcl
