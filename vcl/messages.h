#pragma once

namespace vcl {

// Notifications the layer sends to a control through its Dispatch.
inline constexpr unsigned CM_MOUSEENTER = 0xB013;
inline constexpr unsigned CM_MOUSELEAVE = 0xB014;

// Only the message's number: no notification the layer sends carries more.
struct TMessage {
  unsigned Msg = 0;
};

}  // namespace vcl
