#pragma once

// The close icon, pixel by pixel, as it is drawn: the table both the stored picture and the
// painted window are checked against.
#include "vcl/color.h"

inline constexpr const char* kCloseIconRows[10] = {
    "FFFFFFFFFF", "FBBBBBBBBF", "FBX4BB3XBF", "FB2X34X2BF", "FBB2XX2BBF",
    "FBB5XX2BBF", "FB6713X2BF", "FB71BB3XBF", "FBBBBBBBBF", "FFFFFFFFFF",
};

// Every colour survives the picture's 5 bits a channel: each is a 5-bit value widened.
constexpr vcl::Xrgb CloseIconColour(char pixel) {
  switch (pixel) {
    case 'F':
      return vcl::Xrgb{0x737373};
    case 'B':
      return vcl::Xrgb{0xF6F6EE};
    case 'X':
      return vcl::Xrgb{0x7B7B7B};
    case '1':
      return vcl::Xrgb{0xCDCDC5};
    case '2':
      return vcl::Xrgb{0xD5D5CD};
    case '3':
      return vcl::Xrgb{0xD5D5D5};
    case '4':
      return vcl::Xrgb{0xDEDED5};
    case '5':
      return vcl::Xrgb{0xDEDEDE};
    case '6':
      return vcl::Xrgb{0xE6E6DE};
    case '7':
      return vcl::Xrgb{0x83837B};
    default:
      return vcl::Xrgb{0xFF00FF};  // not in the table: no pixel of the icon has it
  }
}
