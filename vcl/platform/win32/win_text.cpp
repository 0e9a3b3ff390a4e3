/*
 * Converts text between UTF-8 and UTF-16 through Windows, each direction calling the system twice:
 * first to measure, then to fill a string of exactly that length.
 */
#include "vcl/platform/win32/win_text.h"

#include <windows.h>

namespace vcl::platform::win {

// Invalid sequences become U+FFFD, as everywhere else the layer shows text.
std::wstring Utf16(std::string_view text) {
  // The system call rejects a size of zero, so empty text is answered here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The size is passed explicitly, so no terminator is counted: L"č" is one unit and gives 2.
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

}  // namespace vcl::platform::win
