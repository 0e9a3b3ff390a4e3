#include "vcl/image.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <utility>

#include "vcl/exception.h"
#include "vcl/painter.h"
#include "vcl/picture_decoders.h"
#include "vcl/property_value.h"
#include "vcl/resample.h"
#include "vcl/resources.h"

namespace vcl {

namespace {

// 1x up to scale 1, 2x up to 2, 3x beyond.
// The page's loader has this rule from here as it is written (web/CMakeLists.txt reads it).
int WantedFactor(double scale) {
  return scale <= 1.0 ? 1 : (scale <= 2.0 ? 2 : 3);
}

// Never destroyed, as the registries below: images are destroyed with the application's forms,
// after the static destructors would have run.
std::vector<TImage*>& StandingIn() {
  // The images drawn from a smaller version while the one their scale wants is on its way:
  // painted again when it has come, or could not be had.
  static auto* images = new std::vector<TImage*>;
  return *images;
}

// The names of the pictures loaded from the resources.
std::vector<std::string>& StoredNames() {
  static auto* names = new std::vector<std::string>;
  return *names;
}

// A version asked for, until it has come or could not be had. Its address is the context of
// its answer, so the asked stay where they are and are never forgotten.
struct Asked {
  std::string name;
  bool answered = false;
};

std::deque<Asked>& AskedVersions() {
  static auto* asked = new std::deque<Asked>;
  return *asked;
}

void Answered(void* context) {
  static_cast<Asked*>(context)->answered = true;
  for (TImage* image : std::exchange(StandingIn(), {})) image->Invalidate();
}

Asked* Find(const std::string& name) {
  std::deque<Asked>& asked = AskedVersions();
  const auto known =
      std::find_if(asked.begin(), asked.end(), [&](const Asked& a) { return a.name == name; });
  return known == asked.end() ? nullptr : &*known;
}

void Ask(const std::string& name) {
  if (Find(name) != nullptr || !FindResource(name).empty()) return;
  Asked& ask = AskedVersions().emplace_back(Asked{name});
  if (!AwaitResource(name, Answered, &ask)) ask.answered = true;  // nothing of that name comes
}

// True while the version of that factor of the stored picture is on its way. Every stored
// picture's version of the factor is asked for with it: on a page they come together, and a
// picture swapped in later (a button's under the pointer) finds its own here.
bool AwaitVersion(const std::string& picture, int factor) {
  for (const std::string& stored : StoredNames()) Ask(LargerVersionName(stored, factor));
  const Asked* asked = Find(LargerVersionName(picture, factor));
  return asked != nullptr && !asked->answered;
}

}  // namespace

const Bitmap& TPicture::Graphic() const {
  const Drawing& d = *drawing_;
  if (!d.once) {
    // The header was read when it was loaded; pixels that then do not decode show nothing.
    try {
      d.once = DecodePicture(d.bytes);
    } catch (const Exception&) {
      d.once = Bitmap{};
    }
  }
  return *d.once;
}

void TPicture::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  Bitmap decoded = DecodePicture(bytes);
  auto drawing = std::make_shared<Drawing>();
  drawing->width = decoded.width;
  drawing->height = decoded.height;
  drawing->once = std::move(decoded);
  drawing_ = std::move(drawing);
}

void TPicture::LoadFromResource(std::string_view name) {
  static auto* loaded = new std::map<std::string, std::weak_ptr<const Drawing>, std::less<>>;
  const auto known = loaded->find(name);
  if (known != loaded->end()) {
    if (auto drawing = known->second.lock()) {
      drawing_ = std::move(drawing);
      return;
    }
  }
  const std::span<const std::uint8_t> bytes = FindResource(name);
  if (bytes.empty()) throw Exception("no stored picture '" + std::string(name) + "'");
  const PictureSize size = ReadPictureSize(bytes);
  auto drawing = std::make_shared<Drawing>();
  drawing->width = size.width;
  drawing->height = size.height;
  drawing->bytes = bytes;
  drawing->name = name;
  if (!loaded->contains(name)) StoredNames().emplace_back(name);
  (*loaded)[std::string(name)] = drawing;
  drawing_ = std::move(drawing);
}

void TPicture::SetLargerVersions(std::span<const std::uint8_t> twice,
                                 std::span<const std::uint8_t> thrice) {
  auto drawing = std::make_shared<Drawing>(*drawing_);
  drawing->name.clear();  // these versions, not the stored ones
  drawing->larger = {twice, thrice};
  drawing_ = std::move(drawing);
}

std::span<const std::uint8_t> TPicture::Version(int factor) const {
  std::span<const std::uint8_t>& bytes = drawing_->larger[static_cast<std::size_t>(factor - 2)];
  if (bytes.empty() && !drawing_->name.empty()) {
    bytes = FindResource(LargerVersionName(drawing_->name, factor));
  }
  return bytes;
}

Bitmap TPicture::Scaled(int width, int height, double scale) const {
  for (int k = WantedFactor(scale); k >= 2; --k) {
    const auto bytes = Version(k);
    if (bytes.empty()) continue;
    Bitmap decoded;
    try {
      decoded = DecodePicture(bytes);
    } catch (const Exception&) {
      continue;
    }
    if (!decoded.Empty()) return ResampleAreaAverage(decoded, width, height);
  }
  return ResampleAreaAverage(Graphic(), width, height);
}

const std::uint8_t* TPicture::Source(double scale) const {
  for (int k = WantedFactor(scale); k >= 2; --k) {
    const auto bytes = Version(k);
    if (!bytes.empty()) return bytes.data();
  }
  return nullptr;
}

bool TPicture::Awaits(double scale) const {
  const int wanted = WantedFactor(scale);
  if (wanted == 1 || drawing_->name.empty() || !Version(wanted).empty()) return false;
  return AwaitVersion(drawing_->name, wanted);
}

std::string LargerVersionName(std::string_view name, int factor) {
  const std::size_t dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot);
  return std::string(stem) + "@" + std::to_string(factor) + "x" + std::string(ext);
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
