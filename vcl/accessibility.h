#pragma once

#include <span>
#include <string>
#include <string_view>

#include "vcl/form.h"
#include "vcl/platform/platform.h"

namespace vcl {

// What a form shows, for assistive technology. The names, the value texts, the window's
// description and its live text are data of the window description (AccessibleName,
// AccessibleValue, TabOrder on controls; AccessibleDescription, AccessibleLiveText on the form),
// so the wording stays with the rest of the window and the layer knows nothing of what the
// program is about.
//
// On the desktop the slider is the only control that takes the focus, as it was. Where the
// description is used (the page), every item takes the keyboard's focus: a screen reader's
// user, or anyone without a pointer, must reach the buttons too.

// The text with each {Name} replaced by the caption of the form's label of that name; an
// unknown name stays as written, so a slip in a description shows.
std::string ExpandCaptions(const TForm& form, std::string_view text);

// Adds the form's visible named controls, in TabOrder (then their order in the form), to
// `description`, and its description. The live text follows the form's current captions unless
// a change is under way: then the one `description` came with stays.
void DescribeForm(const TForm& form, platform::AccessibilityDescription& description);

// Carries out an AccessibleAction event aimed at one of the form's controls (or, for a Focus
// with no target, at the form); false when the form has no such control. A Press clicks, a
// SetValue moves a slider as the user would, a Focus gives the control the keyboard with the
// focus cue (a control that cannot take the focus takes it from the one that had it).
bool PerformAccessibleAction(TForm& form, const platform::Event& event);

// The shown forms (bottom first) as assistive technology sees them, brought up to date in
// `description`; true when that changed. Nothing is said over the sound: while it plays the live
// text stays, and what changed meanwhile is said at the first update after it.
bool UpdateDescription(std::span<TForm* const> shown, bool soundPlays, bool captionsOn,
                       platform::AccessibilityDescription& description);

// Carries out an AccessibleAction event among the shown forms (bottom first): one with a target
// goes to the topmost form that has it, one without to `window`, the form that stands for the
// native window (if any).
void DispatchAccessibleAction(std::span<TForm* const> shown, TForm* window,
                              const platform::Event& event);

}  // namespace vcl
