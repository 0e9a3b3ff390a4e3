/*
 * Runs any bytes through both JPEG readers, trapping when a decoded picture's size differs from
 * its header's.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz/picture_fuzzer.h"
#include "vcl/picture_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzPictureReaders(data, size, vcl::ReadJpegSize, vcl::DecodeJpeg);
}
