// The fonts a page embeds are cut down to the characters the program writes
// (assets/page_fonts.py). Checked here against what the program writes, and against the whole
// fonts the desktop draws with.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_DRIVER_H
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_SFNT_NAMES_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/expansion.h"
#include "model/readout_text.h"
#include "vcl/form_description.h"
#include "vcl/resources.h"

namespace {

struct PageFont {
  const char* name;   // as a window description names it
  const char* page;   // the cut face the page embeds
  const char* whole;  // the face it was cut from, which the desktop embeds
};
const PageFont kPageFonts[] = {
    {"Arial Narrow", TARVELIO_PAGE_FONT_NARROW, TARVELIO_FONT_NARROW},
    {"MS Sans Serif", TARVELIO_PAGE_FONT_SANS, TARVELIO_FONT_SANS},
};

// A library set up as the layer's (vcl/font.cpp): interpreter 40, nothing from the environment.
class Library {
 public:
  Library() {
    if (FT_New_Library(&memory_, &library_) != 0) return;
    FT_Add_Default_Modules(library_);
    FT_UInt interpreter = TT_INTERPRETER_VERSION_40;
    FT_Property_Set(library_, "truetype", "interpreter-version", &interpreter);
  }
  ~Library() {
    if (library_ != nullptr) FT_Done_Library(library_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  FT_Library Get() const { return library_; }

 private:
  static void* Allocate(FT_Memory, long size) {
    return std::malloc(static_cast<std::size_t>(size));
  }
  static void Free(FT_Memory, void* block) { std::free(block); }
  static void* Reallocate(FT_Memory, long, long size, void* block) {
    return std::realloc(block, static_cast<std::size_t>(size));
  }
  FT_MemoryRec_ memory_{nullptr, Allocate, Free, Reallocate};
  FT_Library library_ = nullptr;
};

class Face {
 public:
  Face(const Library& library, const char* path) {
    if (FT_New_Face(library.Get(), path, 0, &face_) != 0) face_ = nullptr;
  }
  ~Face() {
    if (face_ != nullptr) FT_Done_Face(face_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  FT_Face Get() const { return face_; }

 private:
  FT_Face face_ = nullptr;
};

std::string Code(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return code;
}

// A malformed sequence comes back as U+FFFD, which neither font holds, so it cannot pass unseen.
std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(i);
    int extra = 0;
    char32_t c = lead;
    if (lead >= 0xF0) {
      extra = 3, c = lead & 0x07;
    } else if (lead >= 0xE0) {
      extra = 2, c = lead & 0x0F;
    } else if (lead >= 0xC0) {
      extra = 1, c = lead & 0x1F;
    }
    bool valid = (lead < 0x80 || extra > 0) && i + extra < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      valid = (byte(i + k) & 0xC0) == 0x80;
      c = (c << 6) | (byte(i + k) & 0x3F);
    }
    out.push_back(valid ? c : 0xFFFD);
    i += valid ? extra + 1 : 1;
  }
  return out;
}

// Every character the program can write, each with the first text it was seen in.
class Written {
 public:
  void Add(std::string_view text, const std::string& where) {
    for (const char32_t c : CodePoints(text)) {
      seen_.try_emplace(c, where + ": \"" + std::string(text) + "\"");
    }
  }
  const std::map<char32_t, std::string>& Seen() const { return seen_; }

 private:
  std::map<char32_t, std::string> seen_;
};

void AddStrings(const vcl::ObjectNode& object, const std::string& form, Written& written) {
  for (const vcl::PropertyNode& property : object.properties) {
    if (const auto* text = std::get_if<std::string>(&property.value)) {
      written.Add(*text, form + " " + object.name + "." + property.name);
    }
  }
  for (const vcl::ObjectNode& child : object.children) AddStrings(child, form, written);
}

int IntegerProperty(const vcl::ObjectNode& object, std::string_view name) {
  for (const vcl::PropertyNode& property : object.properties) {
    const auto* value = std::get_if<std::int64_t>(&property.value);
    if (property.name == name && value != nullptr) return static_cast<int>(*value);
  }
  ADD_FAILURE() << object.name << " has no " << name;
  return 0;
}

Written WhatTheProgramWrites() {
  Written written;
  // The window descriptions: captions, hints and the rest of their texts.
  const vcl::ObjectNode main = vcl::ParseFormDescription(vcl::FindResource("TFORM1"));
  AddStrings(main, "TFORM1", written);
  AddStrings(vcl::ParseFormDescription(vcl::FindResource("TFORM2")), "TFORM2", written);
  // The commentary's text, for its captions.
  std::ifstream commentary(TARVELIO_SOURCE_DIR "/assets/komentar.txt", std::ios::binary);
  EXPECT_TRUE(commentary.is_open()) << "no commentary text";
  for (std::string line; std::getline(commentary, line);) written.Add(line, "komentar.txt");
  // The readouts at every position of the slider, with either separator a page may be told.
  int low = 0;
  int high = 0;
  for (const vcl::ObjectNode& control : main.children) {
    if (control.name != "teplota") continue;
    low = IntegerProperty(control, "Min");
    high = IntegerProperty(control, "Max");
  }
  EXPECT_LT(low, high) << "the slider's range is not in the description";
  for (const char* separator : {",", "."}) {
    for (int t = low; t <= high; ++t) {
      written.Add(tarvelio::FormatTemperature(t), "temperature");
      for (const tarvelio::Material& material : tarvelio::kMaterials) {
        const tarvelio::RodState rod = tarvelio::ComputeRod(material, t);
        written.Add(tarvelio::FormatMillimetres(rod.length, separator), "length");
        written.Add(tarvelio::FormatMillimetres(rod.elongation, separator), "elongation");
      }
    }
  }
  // The layer's stand-in for text that is not UTF-8, as neither font has U+FFFD.
  written.Add("?", "vcl/font.cpp");
  return written;
}

TEST(PageFonts, HoldEveryCharacterTheProgramWrites) {
  const Written written = WhatTheProgramWrites();
  const Library library;
  ASSERT_NE(library.Get(), nullptr);
  for (const PageFont& font : kPageFonts) {
    SCOPED_TRACE(font.page);
    const Face page(library, font.page);
    ASSERT_NE(page.Get(), nullptr);
    std::string missing;
    for (const auto& [c, where] : written.Seen()) {
      if (FT_Get_Char_Index(page.Get(), c) == 0) missing += "\n  " + Code(c) + " of " + where;
    }
    EXPECT_TRUE(missing.empty()) << font.name << " lacks" << missing;
  }
}

// A glyph as the layer loads and renders it.
struct Rendered {
  bool loaded = false;
  FT_Pos advance = 0;
  FT_Int left = 0;
  FT_Int top = 0;
  unsigned width = 0;
  unsigned rows = 0;
  std::vector<std::uint8_t> coverage;  // rows of the bitmap's width, the padding left out
  friend bool operator==(const Rendered&, const Rendered&) = default;
};

Rendered Render(FT_Face face, char32_t c) {
  Rendered glyph;
  if (FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0 ||
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
    return glyph;
  }
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  glyph.loaded = true;
  glyph.advance = face->glyph->advance.x;
  glyph.left = face->glyph->bitmap_left;
  glyph.top = face->glyph->bitmap_top;
  glyph.width = bitmap.width;
  glyph.rows = bitmap.rows;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    glyph.coverage.insert(glyph.coverage.end(), line, line + bitmap.width);
  }
  return glyph;
}

// The layer hints with the fonts' own instructions, which the cut must keep for each glyph and
// for the face: at every size a page may draw at, each kept character comes out as from the
// whole font, to the pixel.
TEST(PageFonts, DrawEveryKeptCharacterAsTheWholeFonts) {
  const Library library;
  ASSERT_NE(library.Get(), nullptr);
  for (const PageFont& font : kPageFonts) {
    const Face page(library, font.page);
    const Face whole(library, font.whole);
    ASSERT_NE(page.Get(), nullptr) << font.page;
    ASSERT_NE(whole.Get(), nullptr) << font.whole;
    std::vector<char32_t> kept;
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(page.Get(), &index); index != 0;
         c = FT_Get_Next_Char(page.Get(), c, &index)) {
      kept.push_back(static_cast<char32_t>(c));
    }
    ASSERT_FALSE(kept.empty()) << font.page;
    // A page fills the screen at whatever scale fits: from the small text on a phone to the
    // large one filling a 4K screen (3.6 times 21 px), and some way past.
    for (int size = 6; size <= 96; ++size) {
      SCOPED_TRACE(std::string(font.name) + " " + std::to_string(size) + " px");
      ASSERT_EQ(FT_Set_Pixel_Sizes(page.Get(), 0, size), 0);
      ASSERT_EQ(FT_Set_Pixel_Sizes(whole.Get(), 0, size), 0);
      EXPECT_EQ(page.Get()->size->metrics.ascender, whole.Get()->size->metrics.ascender);
      EXPECT_EQ(page.Get()->size->metrics.descender, whole.Get()->size->metrics.descender);
      for (const char32_t c : kept) {
        const Rendered cut = Render(page.Get(), c);
        EXPECT_TRUE(cut.loaded) << Code(c);
        EXPECT_TRUE(cut == Render(whole.Get(), c)) << Code(c);
      }
    }
  }
}

// The fonts' licence asks that their copyright and licence notices travel with them.
TEST(PageFonts, KeepEveryNameOfTheWholeFonts) {
  const Library library;
  ASSERT_NE(library.Get(), nullptr);
  for (const PageFont& font : kPageFonts) {
    SCOPED_TRACE(font.page);
    const Face page(library, font.page);
    const Face whole(library, font.whole);
    ASSERT_NE(page.Get(), nullptr);
    ASSERT_NE(whole.Get(), nullptr);
    const auto names = [](FT_Face face) {
      std::vector<std::string> out;
      for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
        out.push_back(std::to_string(name.platform_id) + "/" + std::to_string(name.encoding_id) +
                      "/" + std::to_string(name.language_id) + "/" + std::to_string(name.name_id) +
                      " " +
                      std::string(reinterpret_cast<const char*>(name.string), name.string_len));
      }
      return out;
    };
    const std::vector<std::string> kept = names(page.Get());
    EXPECT_FALSE(kept.empty());
    EXPECT_EQ(kept, names(whole.Get()));
  }
}

}  // namespace
