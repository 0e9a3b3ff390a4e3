#pragma once

#include <functional>
#include <variant>

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

// A handler as a window description binds it: the method's signature decides which events it
// may serve.
using EventHandler = std::variant<TNotifyEvent, TCloseQueryEvent>;

}  // namespace vcl
