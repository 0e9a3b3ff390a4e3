/*
 * Turns the pointer's enter and leave messages into two notify events and lets a handler be
 * attached to either by name.
 */
#include "ui/Obrazky.h"

#include "vcl/property_value.h"

void TImage2::Dispatch(vcl::TMessage& message) {
  switch (message.Msg) {
    case vcl::CM_MOUSEENTER:
      CMMouseEnter(message);
      break;
    case vcl::CM_MOUSELEAVE:
      CMMouseLeave(message);
      break;
    default:
      TImage::Dispatch(message);
      break;
  }
}

void TImage2::CMMouseEnter(vcl::TMessage&) {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TImage2::CMMouseLeave(vcl::TMessage&) {
  if (OnMouseLeave) OnMouseLeave(this);
}

bool TImage2::SetEvent(std::string_view name, const vcl::EventHandler& handler) {
  vcl::TNotifyEvent* slot = nullptr;
  if (name == "OnMouseEnter") {
    slot = &OnMouseEnter;
  } else if (name == "OnMouseLeave") {
    slot = &OnMouseLeave;
  } else {
    // Names other than these two are left to the base class, and its answer is passed on as the
    // result.
    return TImage::SetEvent(name, handler);
  }
  *slot = vcl::AsNotifyEvent(handler);
  return true;
}
