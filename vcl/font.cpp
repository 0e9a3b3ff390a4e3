#include "vcl/font.h"

#include <ft2build.h>
#include FT_DRIVER_H
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vcl/exception.h"
#include "vcl/resources.h"

namespace vcl {
namespace {

// Hinted and antialiased. Measuring and drawing both load glyphs through SizedFace::Get, so a
// width from MeasureText is exactly the distance DrawText moves the pen.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;
constexpr char32_t kReplacement = 0xFFFD;

struct Glyph {
  int advance = 0;  // whole pixels
  int left = 0;     // ink offset from the pen
  int top = 0;      // ink rows above the baseline
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> coverage;  // width * rows, top row first
};

int CeilPixels(FT_Pos v) {
  return static_cast<int>((v + 63) >> 6);
}
int RoundPixels(FT_Pos v) {
  return static_cast<int>((v + 32) >> 6);
}

// One face object per resource and pixel size, so no size ever has to be switched back.
class SizedFace {
 public:
  SizedFace(FT_Library library, const char* resource, int height) {
    const std::span<const std::uint8_t> bytes = FindResource(resource);
    if (bytes.empty()) throw Exception(std::string("Font resource missing: ") + resource);
    // FreeType keeps pointing into the bytes; embedded data lives as long as the process.
    const FT_Error error =
        FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face_);
    if (error == FT_Err_Out_Of_Memory) throw std::bad_alloc();
    if (error != 0) {
      throw Exception(std::string("Cannot read font resource: ") + resource);
    }
    if (const FT_Error sizing = FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(height))) {
      FT_Done_Face(face_);
      if (sizing == FT_Err_Out_Of_Memory) throw std::bad_alloc();
      throw Exception(std::string("Cannot size font ") + resource + " to " +
                      std::to_string(height) + " px");
    }
    // FreeType fits the size metrics to the grid (ascender up, descender down). A line is
    // ascent + descent, as the old platform's text height was: the face's own line height
    // (rounded separately, 24 px against 20 + 5 for Narrow at 21) would cut a descender short.
    ascent_ = CeilPixels(face_->size->metrics.ascender);
    descent_ = CeilPixels(-face_->size->metrics.descender);
    if (FT_Get_Char_Index(face_, kReplacement) == 0) replacement_ = U'?';
  }
  ~SizedFace() { FT_Done_Face(face_); }
  SizedFace(const SizedFace&) = delete;
  SizedFace& operator=(const SizedFace&) = delete;

  bool Has(char32_t c) const { return FT_Get_Char_Index(face_, c) != 0; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  char32_t Replacement() const { return replacement_; }

  const Glyph& Get(char32_t c) {
    const auto found = glyphs_.find(c);
    if (found != glyphs_.end()) return found->second;
    return glyphs_.emplace(c, Load(c)).first->second;
  }

 private:
  Glyph Load(char32_t c) {
    const FT_UInt index = FT_Get_Char_Index(face_, c);
    FT_Error error = FT_Load_Glyph(face_, index, kLoadFlags);
    if (error == 0) error = FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL);
    // FreeType's memory comes from the same heap: out of it, the process is.
    if (error == FT_Err_Out_Of_Memory) throw std::bad_alloc();
    if (error != 0) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      throw Exception(std::string("Cannot render character ") + code + " of font " +
                      face_->family_name);
    }
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    Glyph glyph;
    glyph.advance = RoundPixels(slot->advance.x);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0) return glyph;  // no ink
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
    for (int y = 0; y < glyph.rows; ++y) {
      const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
      std::copy(src, src + glyph.width,
                glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.width);
    }
    return glyph;
  }

  FT_Face face_ = nullptr;
  int ascent_ = 0;
  int descent_ = 0;
  char32_t replacement_ = kReplacement;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

// FreeType's own allocator, as FT_Init_FreeType would make it.
void* Allocate(FT_Memory, long size) {
  return std::malloc(static_cast<std::size_t>(size));
}
void Free(FT_Memory, void* block) {
  std::free(block);
}
void* Reallocate(FT_Memory, long, long size, void* block) {
  return std::realloc(block, static_cast<std::size_t>(size));
}

// The library is put together by hand rather than by FT_Init_FreeType, which would also apply
// whatever FREETYPE_PROPERTIES in the environment asks for (interpreter version 35, for one,
// moves ink out of the measured text). Every property the look depends on is set here.
// Both embedded faces carry TrueType instructions and glyphs load with the normal target, so
// the TrueType interpreter hints them and the autofitter is never reached.
FT_Library NewLibrary() {
  static FT_MemoryRec_ memory{nullptr, Allocate, Free, Reallocate};  // outlives the library
  FT_Library library = nullptr;
  if (const FT_Error error = FT_New_Library(&memory, &library)) {
    if (error == FT_Err_Out_Of_Memory) throw std::bad_alloc();
    throw Exception("Cannot initialise FreeType");
  }
  FT_Add_Default_Modules(library);
  // Version 40, FreeType's default since 2.7: the fonts' instructions act vertically only;
  // 35 would also move stems and ink sideways.
  FT_UInt interpreter = TT_INTERPRETER_VERSION_40;
  if (FT_Property_Set(library, "truetype", "interpreter-version", &interpreter) != 0) {
    FT_Done_Library(library);
    throw Exception("FreeType lacks the TrueType interpreter version 40");
  }
  return library;
}

// The process-wide cache. The program paints from one thread only, so it takes no lock.
class FontCache {
 public:
  FontCache() : library_(NewLibrary()) {}
  ~FontCache() {
    faces_.clear();  // faces before the library that owns them
    FT_Done_Library(library_);
  }
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  SizedFace& Face(const TFont& font) {
    if (font.height <= 0 || font.height > kMaxFontHeight) {
      throw Exception("Font height " + std::to_string(font.height) + " px is out of range 1.." +
                      std::to_string(kMaxFontHeight));
    }
    const char* resource = IsNarrow(font.name) ? "font:Arial Narrow" : "font:MS Sans Serif";
    std::unique_ptr<SizedFace>& face = faces_[{resource, font.height}];
    if (!face) face = std::make_unique<SizedFace>(library_, resource, font.height);
    return *face;
  }

 private:
  static bool IsNarrow(std::string_view name) {
    constexpr std::string_view kNarrow = "Arial Narrow";
    if (name.size() != kNarrow.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch; };
      if (lower(name[i]) != lower(kNarrow[i])) return false;
    }
    return true;
  }

  FT_Library library_;
  std::map<std::pair<std::string, int>, std::unique_ptr<SizedFace>> faces_;
};

FontCache& Cache() {
  static FontCache cache;
  return cache;
}

// Decodes one UTF-8 character at `pos` and moves past it. A malformed sequence (stray
// continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short) yields U+FFFD and
// consumes one byte, so the text after it still decodes.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // Continuation bytes after the lead, the lead's payload bits, the least value that needs
  // this many bytes.
  int extra = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
    minimum = 0x10000;
  }
  if (extra == 0 || pos + extra >= text.size()) {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += extra + 1;
  return c;
}

// Calls `visit(glyph, penX)` for each character in order, pen starting at 0. The pen is wide
// so that no text, however long, overflows it.
template <typename Visit>
std::int64_t ForEachGlyph(SizedFace& face, std::string_view text, Visit visit) {
  std::int64_t pen = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = NextCodePoint(text, pos);
    if (c == kReplacement) c = face.Replacement();
    const Glyph& glyph = face.Get(c);
    visit(glyph, pen);
    pen += glyph.advance;
  }
  return pen;
}

}  // namespace

TextExtent MeasureText(const TFont& font, std::string_view text) {
  SizedFace& face = Cache().Face(font);
  TextExtent extent;
  const std::int64_t width = ForEachGlyph(face, text, [](const Glyph&, std::int64_t) {});
  extent.width = static_cast<int>(std::min<std::int64_t>(width, std::numeric_limits<int>::max()));
  extent.ascent = face.Ascent();
  extent.height = face.Ascent() + face.Descent();
  return extent;
}

bool HasGlyphs(const TFont& font, std::string_view text) {
  const SizedFace& face = Cache().Face(font);
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = NextCodePoint(text, pos);
    if (c == kReplacement || !face.Has(c)) return false;
  }
  return true;
}

void DrawText(Canvas& canvas, Point topLeft, const TFont& font, std::string_view text) {
  SizedFace& face = Cache().Face(font);  // first, so a bad font is reported even off screen
  if (canvas.Clip().Empty() || text.empty()) return;
  const Xrgb colour = ToXrgb(font.color);
  const int baseline = topLeft.y + face.Ascent();
  const Rect clip = canvas.Clip();
  ForEachGlyph(face, text, [&](const Glyph& glyph, std::int64_t pen) {
    const std::int64_t left = topLeft.x + pen + glyph.left;
    if (left >= clip.Right()) return;  // also keeps `left` within int below
    const Rect ink{static_cast<int>(left), baseline - glyph.top, glyph.width, glyph.rows};
    // Visit only the part of the glyph that survives the clip.
    const Rect visible = ink.Intersected(clip);
    if (visible.Empty()) return;
    for (int y = visible.top; y < visible.Bottom(); ++y) {
      const int row = y - ink.top;
      for (int x = visible.left; x < visible.Right(); ++x) {
        const unsigned coverage =
            glyph.coverage[static_cast<std::size_t>(row) * glyph.width + (x - ink.left)];
        canvas.BlendPixel(x, y, colour, coverage);
      }
    }
  });
}

}  // namespace vcl
