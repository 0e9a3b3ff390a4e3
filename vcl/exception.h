#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

// The layer's one exception class: everything that goes wrong in it is reported as this.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

}  // namespace vcl
