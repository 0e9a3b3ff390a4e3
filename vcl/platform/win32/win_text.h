#pragma once

#include <string>
#include <string_view>

// Windows' wide-character functions take UTF-16; the layer's text is UTF-8.
namespace vcl::platform::win {

std::wstring Utf16(std::string_view text);
std::string Utf8(std::wstring_view text);

}  // namespace vcl::platform::win
