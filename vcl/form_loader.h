#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "vcl/control.h"
#include "vcl/events.h"
#include "vcl/form_description.h"

namespace vcl {

class TForm;

// What a form class offers its description: fields the description's controls fill in, and
// methods its event properties name.
class Publisher {
 public:
  template <typename T>
  void Field(const std::string& name, T*& slot) {
    fields_[name] = [&slot](TControl* control) {
      slot = dynamic_cast<T*>(control);
      return slot != nullptr;
    };
  }

  template <typename Form>
  void Method(const std::string& name, Form* self, void (Form::*method)(TObject*)) {
    methods_[name] = TNotifyEvent([self, method](TObject* sender) { (self->*method)(sender); });
  }

  template <typename Form>
  void Method(const std::string& name, Form* self, void (Form::*method)(TObject*, bool&)) {
    methods_[name] = TCloseQueryEvent(
        [self, method](TObject* sender, bool& ok) { (self->*method)(sender, ok); });
  }

 private:
  friend class FormLoader;
  std::map<std::string, std::function<bool(TControl*)>, std::less<>> fields_;
  std::map<std::string, EventHandler, std::less<>> methods_;
};

using ControlFactory = std::function<std::unique_ptr<TControl>()>;

// Control classes a description may name. The layer's own are always there; a program adds
// its own before its forms load.
void RegisterControlClass(const std::string& className, ControlFactory factory);
template <typename T>
void RegisterControlClass(const std::string& className) {
  RegisterControlClass(className, [] { return std::make_unique<T>(); });
}

class FormLoader {
 public:
  // Applies a parsed description to a form: creates its controls, sets their properties,
  // binds handlers and fields. Throws Exception naming the line and what is wrong.
  static void Apply(TForm& form, const ObjectNode& root, Publisher& publisher);
};

}  // namespace vcl
