/*
 * Builds a form's controls from a parsed description and connects them to the fields and handlers
 * the form class declared. Apply sets the form's own properties, then creates, fills in and adds
 * each control in the order written, then checks that the declared fields were bound, and last
 * lets the controls check themselves. Errors are thrown at once with a line number, and what was
 * applied before them stays on the form.
 */
#include "vcl/form_loader.h"

#include <set>

#include "vcl/exception.h"
#include "vcl/form.h"
#include "vcl/image.h"
#include "vcl/label.h"
#include "vcl/property_value.h"
#include "vcl/shape.h"
#include "vcl/trackbar.h"

namespace vcl {

namespace {

// A function-local static is built on first use, so a class registered during static
// initialization finds the map ready.
std::map<std::string, ControlFactory, std::less<>>& Registry() {
  static std::map<std::string, ControlFactory, std::less<>> registry{
      {"TShape", [] { return std::make_unique<TShape>(); }},
      {"TLabel", [] { return std::make_unique<TLabel>(); }},
      {"TTrackBar", [] { return std::make_unique<TTrackBar>(); }},
      {"TImage", [] { return std::make_unique<TImage>(); }},
  };
  return registry;
}

[[noreturn]] void Fail(int line, const std::string& what) {
  throw Exception("line " + std::to_string(line) + ": " + what);
}

// The capital after "On" is what counts: "OnCreate" is an event, while "Online" would go to
// SetProperty.
bool IsEventName(std::string_view name) {
  return name.size() > 2 && name.starts_with("On") && name[2] >= 'A' && name[2] <= 'Z';
}

// Sets one stored property on a form or a control (both offer SetProperty/SetEvent).
template <typename Target>
void ApplyProperty(Target& target, const std::string& className, const PropertyNode& property,
                   const std::map<std::string, EventHandler, std::less<>>& methods) {
  try {
    if (IsEventName(property.name)) {
      // An event's value is the name of a handler, looked up among the methods the form class
      // declared.
      const std::string& handlerName = AsIdentifier(property.value);
      const auto method = methods.find(handlerName);
      if (method == methods.end()) Fail(property.line, "no handler '" + handlerName + "'");
      if (!target.SetEvent(property.name, method->second)) {
        Fail(property.line, className + " has no event '" + property.name + "'");
      }
    } else if (!target.SetProperty(property.name, property.value)) {
      Fail(property.line, className + " has no property '" + property.name + "'");
    }
  } catch (const PropertyError& e) {
    // Setters report a bad value without knowing where it was written; the line and property name
    // are added here.
    Fail(property.line, property.name + ": " + e.what());
  }
}

}  // namespace

void RegisterControlClass(const std::string& className, ControlFactory factory) {
  // Assignment replaces a factory already held under that name, the built-in ones included.
  Registry()[className] = std::move(factory);
}

void FormLoader::Apply(TForm& form, const ObjectNode& root, Publisher& publisher) {
  if (root.className != form.ClassName()) {
    Fail(root.line,
         "expected an object of class " + form.ClassName() + ", found " + root.className);
  }
  form.Name = root.name;
  // Done before the controls, so the form's font and size are set when a control gets its parent.
  for (const PropertyNode& property : root.properties) {
    ApplyProperty(form, root.className, property, publisher.methods_);
  }

  std::set<std::string, std::less<>> bound;
  for (const ObjectNode& child : root.children) {
    const auto factory = Registry().find(child.className);
    if (factory == Registry().end()) Fail(child.line, "unknown class '" + child.className + "'");
    if (!child.children.empty()) {
      Fail(child.children.front().line, child.className + " cannot hold other controls");
    }
    // Fields and the final pass find controls by name, so names must be unique within the form.
    if (form.FindControl(child.name) != nullptr) {
      Fail(child.line, "a second control named '" + child.name + "'");
    }
    std::unique_ptr<TControl> control = factory->second();
    control->Name = child.name;
    // Name and parent are in place before the first property setter runs.
    control->SetParent(&form);
    for (const PropertyNode& property : child.properties) {
      ApplyProperty(*control, child.className, property, publisher.methods_);
    }
    // The form owns the control from here; the plain pointer is kept to fill the field.
    TControl* placed = form.AddControl(std::move(control));
    if (const auto field = publisher.fields_.find(child.name); field != publisher.fields_.end()) {
      // The stored function casts to the field's type and returns false, leaving the field null,
      // when the control is of another class.
      if (!field->second(placed)) {
        Fail(child.line, "'" + child.name + "' is of the wrong class for its field");
      }
      bound.insert(child.name);
    }
  }

  // A field no control claimed would never have been assigned, so it is an error here and not a
  // surprise in a handler.
  for (const auto& [name, slot] : publisher.fields_) {
    if (!bound.contains(name)) Fail(root.line, "the description has no control '" + name + "'");
  }
  // Once every property is in, each control checks them as a whole (a slider's Min against
  // its Max, whichever came first).
  for (const ObjectNode& child : root.children) {
    try {
      form.FindControl(child.name)->Loaded();
    } catch (const PropertyError& e) {
      // No single property is to blame at this point, so the control's own line is given.
      Fail(child.line, child.name + ": " + e.what());
    }
  }
}

}  // namespace vcl
