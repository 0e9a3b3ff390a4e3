#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace vcl {

// A stored window description, parsed but not yet applied. The text format, one block per
// object, nested for the controls a form owns:
//
//   object Form1: TForm1
//     ClientWidth = 800
//     Color = $00EFF7F7          // integers: decimal, negative, or $hex
//     Caption = 'Form1'          // strings: single quotes, '' for a quote, UTF-8
//     BorderStyle = bsNone       // identifiers: enumerations, colours, True/False, handlers
//     BorderIcons = []           // sets: identifiers in brackets, possibly none
//     Font.Height = -11          // dotted names reach nested properties
//     object aFe: TShape
//       Left = 56
//     end
//   end
//
// Blank lines and lines starting with // are ignored; names are ASCII letters, digits and '_'
// (not starting with a digit); a trailing // comment ends a line. Indentation is free; lines
// end with "\n" or "\r\n", and a leading UTF-8 byte-order mark is skipped. Every item sits on
// one line: a string or a set must close where it opens. `object` and `end` are lower-case
// keywords, so no property can take either name. Integers must fit int32, $hex included
// ($80000000 is refused, not read as negative). Strings must be valid UTF-8 without control
// characters other than tab. Properties and child objects may interleave; each list keeps its
// own order. After the top-level object's `end` only blank lines and comments may follow.
struct Identifier {
  std::string name;
  friend bool operator==(const Identifier&, const Identifier&) = default;
};
using IdentifierSet = std::vector<std::string>;
using PropertyValue = std::variant<std::int64_t, std::string, Identifier, IdentifierSet>;

struct PropertyNode {
  std::string name;  // possibly dotted: "Font.Height"
  PropertyValue value;
  int line = 0;
};

struct ObjectNode {
  std::string name;
  std::string className;
  int line = 0;
  std::vector<PropertyNode> properties;  // in the order written
  std::vector<ObjectNode> children;      // in the order written (bottom of the z-order first)
};

// Parses exactly one top-level object. Throws vcl::Exception whose message names the line and
// what was expected there ("line 3: expected '=' after property name 'Left'"); lines count from
// 1, and an error at the end of the input names the last line (the empty one after a final
// newline). Never reads past the input, and refuses nesting deeper than 32 levels (the top-level
// object is level 1) and integers outside int32.
ObjectNode ParseFormDescription(std::span<const std::uint8_t> text);

}  // namespace vcl
