// JPEG through libjpeg. libjpeg reports errors by calling error_exit, whose default ends
// the process; ours longjmps back into the small function that called libjpeg, and the
// exception is thrown only after that function has returned, so no C++ frame is skipped.
#include <csetjmp>
#include <cstdio>  // jpeglib.h uses FILE and size_t without including their headers
#include <cstring>
#include <string>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <new>

#include "vcl/exception.h"
#include "vcl/picture_decoders.h"

namespace vcl {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;  // first, so libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf escape;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  info->err->format_message(info, err->message);
  std::longjmp(err->escape, 1);
}

// Level -1 is a warning about damaged data (a file cut short, a corrupt entropy segment);
// libjpeg would go on and fill the rest with grey. Higher levels are only traces.
void EmitMessage(j_common_ptr info, int level) {
  if (level < 0) ErrorExit(info);
}

// ReadHeader and ReadPixels hold no object with a destructor: the longjmp out of libjpeg
// lands in their setjmp. On failure they destroy the decompressor and leave the reason in
// err->message.
bool ReadHeader(jpeg_decompress_struct* info, ErrorManager* err, const std::uint8_t* data,
                unsigned long size) {
  if (setjmp(err->escape)) {
    jpeg_destroy_decompress(info);
    return false;
  }
  jpeg_create_decompress(info);
  jpeg_mem_src(info, data, size);
  jpeg_read_header(info, TRUE);
  return true;
}

bool ReadPixels(jpeg_decompress_struct* info, ErrorManager* err, Xrgb* out) {
  if (setjmp(err->escape)) {
    jpeg_destroy_decompress(info);
    return false;
  }
  info->out_color_space = JCS_RGB;  // libjpeg widens grey input itself
  const JDIMENSION width = info->image_width, height = info->image_height;
  jpeg_start_decompress(info);
  if (info->output_components != 3 || info->output_width != width ||
      info->output_height != height) {
    std::strcpy(err->message, "unexpected output format");
    jpeg_destroy_decompress(info);
    return false;
  }
  JSAMPARRAY row =
      info->mem->alloc_sarray(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, width * 3, 1);
  while (info->output_scanline < height) {
    Xrgb* target = out + static_cast<std::size_t>(info->output_scanline) * width;
    if (jpeg_read_scanlines(info, row, 1) != 1) {
      std::strcpy(err->message, "no scanline returned");
      jpeg_destroy_decompress(info);
      return false;
    }
    const JSAMPLE* rgb = row[0];
    for (JDIMENSION x = 0; x < width; ++x, rgb += 3) target[x] = MakeXrgb(rgb[0], rgb[1], rgb[2]);
  }
  jpeg_finish_decompress(info);
  return true;
}

// Owns the decompressor on the C++ side (a failed allocation of the pixels must not leak
// it). Destroying twice is harmless: libjpeg clears its memory manager on the first.
struct DecompressorGuard {
  jpeg_decompress_struct* info;
  ~DecompressorGuard() { jpeg_destroy_decompress(info); }
};

[[noreturn]] void Fail(const std::string& what) {
  throw Exception("JPEG: " + what);
}

// libjpeg's own allocation failing is the process out of memory, not a bad picture (which
// shows nothing): it is reported as every other allocation is.
[[noreturn]] void Fail(const ErrorManager& err) {
  if (err.base.msg_code == JERR_OUT_OF_MEMORY) throw std::bad_alloc();
  Fail(std::string(err.message));
}

// Starts a decompressor on the bytes and reads their header. The caller's guard destroys it,
// also after a refusal here: one never created, or already destroyed, has no memory manager
// and libjpeg's destroy leaves it alone.
void StartReading(std::span<const std::uint8_t> bytes, jpeg_decompress_struct& info,
                  ErrorManager& err) {
  if (bytes.empty()) Fail("no data");
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = ErrorExit;
  err.base.emit_message = EmitMessage;
  if (!ReadHeader(&info, &err, bytes.data(), bytes.size())) Fail(err);
  const JDIMENSION width = info.image_width, height = info.image_height;
  if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
    Fail("picture " + std::to_string(width) + " x " + std::to_string(height) +
         " is empty or too large");
  }
}

}  // namespace

PictureSize ReadJpegSize(std::span<const std::uint8_t> bytes) {
  jpeg_decompress_struct info{};
  ErrorManager err{};
  DecompressorGuard guard{&info};
  StartReading(bytes, info, err);
  return {static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
}

Bitmap DecodeJpeg(std::span<const std::uint8_t> bytes) {
  jpeg_decompress_struct info{};
  ErrorManager err{};
  DecompressorGuard guard{&info};
  StartReading(bytes, info, err);
  const JDIMENSION width = info.image_width, height = info.image_height;
  Bitmap out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.pixels.resize(static_cast<std::size_t>(width) * height);
  if (!ReadPixels(&info, &err, out.pixels.data())) Fail(err);
  return out;
}

}  // namespace vcl
