#pragma once

#include "vcl/image.h"

// A picture that tells its owner when the pointer comes over it and when it leaves.
class TImage2 : public vcl::TImage {
 public:
  vcl::TNotifyEvent OnMouseEnter;
  vcl::TNotifyEvent OnMouseLeave;

  void Dispatch(vcl::TMessage& message) override;
  bool SetEvent(std::string_view name, const vcl::EventHandler& handler) override;

 protected:
  void CMMouseEnter(vcl::TMessage& message);
  void CMMouseLeave(vcl::TMessage& message);
};
