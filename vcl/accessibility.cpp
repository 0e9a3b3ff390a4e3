/*
 * Builds the description of the shown forms that assistive technology reads, and carries its
 * actions back to the controls. UpdateDescription fills a fresh description form by form through
 * DescribeForm, whose texts pass through ExpandCaptions, and replaces the caller's copy only when
 * the two differ. In the other direction DispatchAccessibleAction picks the form and
 * PerformAccessibleAction acts on the control. Nothing is kept here between calls: the caller must
 * pass the same description each time, as its live text carries over.
 */
#include "vcl/accessibility.h"

#include <algorithm>
#include <vector>

#include "vcl/label.h"

namespace vcl {

std::string ExpandCaptions(const TForm& form, std::string_view text) {
  std::string out;
  out.reserve(text.size() + 64);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    // An opening brace that is never closed ends the search; the rest, brace included, is copied
    // after the loop.
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    // A name that belongs to a control other than a label also gives null here, so its braces stay
    // in the text.
    const auto* label = dynamic_cast<const TLabel*>(form.FindControl(name));
    if (label != nullptr) {
      out += label->Caption();
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    at = close + 1;
  }
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

void DescribeForm(const TForm& form, platform::AccessibilityDescription& description) {
  using platform::AccessibleItem;
  std::vector<const TControl*> named;
  bool changing = false;
  for (const auto& control : form.Controls()) {
    // Asked before the filter below, so a hidden or unnamed control in mid-change holds back the
    // live text too.
    changing = changing || control->ChangeUnderWay();
    if (control->Visible() && !control->AccessibleName.empty()) named.push_back(control.get());
  }
  std::stable_sort(named.begin(), named.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder < b->TabOrder; });
  for (const TControl* control : named) {
    AccessibleItem item;
    item.id = control->Name;
    item.name = control->AccessibleName;
    item.valueText = ExpandCaptions(form, control->AccessibleValue);
    item.description = control->AccessibleDescription;
    control->DescribeAccessibly(item);
    description.items.push_back(std::move(item));
  }
  // With several forms, a later (upper) one overwrites the summary; one without a description
  // leaves what a lower form wrote.
  if (!form.AccessibleDescription.empty()) {
    description.summary = ExpandCaptions(form, form.AccessibleDescription);
  }
  if (!form.AccessibleLiveText.empty() && !changing) {
    description.liveText = ExpandCaptions(form, form.AccessibleLiveText);
  }
}

bool PerformAccessibleAction(TForm& form, const platform::Event& event) {
  using Action = platform::Event::Action;
  if (event.action == Action::Focus && event.target.empty()) {
    // The surface itself: the keyboard goes where it went before the items were used.
    form.SetAccessibleFocus(nullptr);
    form.FocusFirstControlIfNone();
    return true;
  }
  TControl* control = form.FindControl(event.target);
  // The same test as in DescribeForm, so an item hidden since it was described can no longer be
  // acted on.
  if (control == nullptr || !control->Visible() || control->AccessibleName.empty()) return false;
  switch (event.action) {
    case Action::Press:
      control->Click();
      break;
    case Action::SetValue:
      control->SetValueByUser(event.value);
      break;
    case Action::Focus:
      form.SetActiveControl(control->CanFocus() ? control : nullptr);
      form.SetAccessibleFocus(control);
      form.ShowKeyboardCues();
      break;
  }
  return true;
}

bool UpdateDescription(std::span<TForm* const> shown, bool soundPlays, bool captionsOn,
                       platform::AccessibilityDescription& description) {
  platform::AccessibilityDescription now;
  // Seeded with the old text, so forms that set none do not count as a change.
  now.liveText = description.liveText;
  for (const TForm* form : shown) DescribeForm(*form, now);
  if (soundPlays) now.liveText = description.liveText;
  now.captions = captionsOn;
  if (now == description) return false;
  description = std::move(now);
  return true;
}

void DispatchAccessibleAction(std::span<TForm* const> shown, TForm* window,
                              const platform::Event& event) {
  if (event.target.empty()) {
    if (window != nullptr) PerformAccessibleAction(*window, event);
    return;
  }
  // With three forms i takes 2, 1, 0; with none the body never runs.
  for (std::size_t i = shown.size(); i-- > 0;) {  // topmost first
    if (PerformAccessibleAction(*shown[i], event)) return;
  }
}

}  // namespace vcl
