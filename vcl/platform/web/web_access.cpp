// The accessible page: beside the canvas, visually hidden elements built from the layer's
// description, one a control in the keyboard's order, and a live region; the page's captions
// switch shows whether the captions are on. Their actions come back as AccessibleAction events,
// naming the item by its place in the last description published. The JavaScript is
// web_access.js.
// Built only by emscripten (the desktop backends take no description).
#include <emscripten.h>

#include <cstddef>
#include <string>
#include <vector>

#include "vcl/platform/platform.h"
#include "vcl/platform/web/web_page.h"
#include "vcl/platform/web/web_protocol.h"

extern "C" {
void tarvelio_begin_access(const char* summary, const char* live, int captions);
void tarvelio_put_access_item(int index, const char* id, int slider, const char* name,
                              const char* valueText, int min, int max, int value,
                              const char* description);
void tarvelio_end_access();
void tarvelio_remove_access();
}

namespace vcl::platform {

namespace {

std::vector<std::string> publishedIds;

void AccessibleActionFromPage(int index, int action, int value) {
  Event event;
  event.type = EventType::AccessibleAction;
  switch (static_cast<web::PageAccessAction>(action)) {
    case web::PageAccessAction::Press:
      event.action = Event::Action::Press;
      break;
    case web::PageAccessAction::SetValue:
      event.action = Event::Action::SetValue;
      break;
    case web::PageAccessAction::Focus:
      event.action = Event::Action::Focus;
      break;
    default:
      return;
  }
  event.value = value;
  // The canvas is no item: its focus is the surface's, with no target.
  if (index != static_cast<int>(web::PageAccessElement::Canvas)) {
    if (index < 0 || static_cast<std::size_t>(index) >= publishedIds.size()) return;
    event.target = publishedIds[static_cast<std::size_t>(index)];
  }
  web::Push(event);
}

}  // namespace

void web::RemoveAccessiblePage() {
  tarvelio_remove_access();
  publishedIds.clear();
}

bool TakesAccessibility() {
  return true;
}

void PublishAccessibility(const AccessibilityDescription& description) {
  if (web::Ended()) return;
  tarvelio_begin_access(description.summary.c_str(), description.liveText.c_str(),
                        description.captions ? 1 : 0);
  publishedIds.clear();
  for (const AccessibleItem& item : description.items) {
    tarvelio_put_access_item(static_cast<int>(publishedIds.size()), item.id.c_str(),
                             item.role == AccessibleItem::Role::Slider ? 1 : 0, item.name.c_str(),
                             item.valueText.c_str(), item.min, item.max, item.value,
                             item.description.c_str());
    publishedIds.push_back(item.id);
  }
  tarvelio_end_access();
}

}  // namespace vcl::platform

// What the page's accessible elements ask (web_access.js).
extern "C" EMSCRIPTEN_KEEPALIVE void tarvelio_accessible_action(int index, int action, int value) {
  vcl::platform::AccessibleActionFromPage(index, action, value);
}
