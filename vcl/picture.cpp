#include "vcl/picture.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vcl/exception.h"
#include "vcl/image.h"
#include "vcl/picture_decoders.h"
#include "vcl/resample.h"
#include "vcl/resources.h"

namespace vcl {

namespace {

// 1x up to scale 1, 2x up to 2, 3x beyond.
// The page's loader has this rule from here as it is written (web/CMakeLists.txt reads it).
int WantedFactor(double scale) {
  return scale <= 1.0 ? 1 : (scale <= 2.0 ? 2 : 3);
}

// The registries below are never destroyed: pictures are held by the application's forms,
// destroyed after the static destructors would have run.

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
  RepaintImagesStandingIn();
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

}  // namespace vcl
