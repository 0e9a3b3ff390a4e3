/*
 * Parses short descriptions held in string literals and checks what comes back: a tree of objects
 * with their properties and line numbers, or an Exception whose message names the line. Parse is
 * the one way into the parser, and WithCrlf derives a second form of the same text. The fixed
 * cases come first, each small enough to work out by hand; the last test then damages the large
 * sample with seeded random edits and asks only that the result is either a consistent tree or an
 * Exception. Expected line numbers are counted by hand from the literals.
 */
#include "vcl/form_description.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/exception.h"

namespace vcl {
namespace {

// An exactly sized heap copy, so that a read past the end shows up under AddressSanitizer.
ObjectNode Parse(std::string_view text) {
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // The buffer dies with this call, so the checks on the returned tree also rely on its nodes
  // holding no views into the text.
  return ParseFormDescription(bytes);
}

// Puts '\r' before each '\n' without looking for one already there, so the input must have bare LF
// endings: "a\n" becomes "a\r\n", but "a\r\n" would become "a\r\r\n".
std::string WithCrlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

const char* const kSample =
    "\xEF\xBB\xBF// The main window\n"
    "object Form1: TForm1\n"
    "  Left = 0\n"
    "  Top = -12\n"
    "  Color = $00EFF7F7   // light grey-blue\n"
    "  Caption = 'Teplotní roztažnost – it''s // no comment'\n"
    "  BorderStyle = bsNone\n"
    "  BorderIcons = []\n"
    "  Font.Style = [fsBold,fsItalic , fsUnderline]\n"
    "\tFont.Height=-11\n"
    "  OnCreate = FormCreate\n"
    "\n"
    "  object aFe: TShape\n"
    "    Brush.Color = clSilver\n"
    "  end\n"
    "  object panel : TPanel\n"
    "    // an empty caption and one made of a single quote\n"
    "    Caption = ''\n"
    "    object lbl:TLabel\n"
    "      Caption = ''''\n"
    "    end // lbl\n"
    "  end\n"
    "end\n"
    "// nothing follows\n";

// Uses the CRLF form, so the line numbers also show that a CR LF pair counts as one line.
TEST(FormDescriptionParse, BuildsTheTreeOfARealisticDescription) {
  const ObjectNode form = Parse(WithCrlf(kSample));
  EXPECT_EQ(form.name, "Form1");
  EXPECT_EQ(form.className, "TForm1");
  EXPECT_EQ(form.line, 2);

  struct Expected {
    const char* name;
    PropertyValue value;
    int line;
  };
  // Properties are expected in source order. In the caption the doubled quote becomes one quote,
  // and the // stays text because it is inside the string. Unquoted words such as bsNone stay
  // identifiers by name, and [] is an empty set.
  const std::vector<Expected> expected = {
      {"Left", std::int64_t{0}, 3},
      {"Top", std::int64_t{-12}, 4},
      {"Color", std::int64_t{0x00EFF7F7}, 5},
      {"Caption", std::string("Teplotní roztažnost – it's // no comment"), 6},
      {"BorderStyle", Identifier{"bsNone"}, 7},
      {"BorderIcons", IdentifierSet{}, 8},
      {"Font.Style", IdentifierSet{"fsBold", "fsItalic", "fsUnderline"}, 9},
      {"Font.Height", std::int64_t{-11}, 10},
      {"OnCreate", Identifier{"FormCreate"}, 11},
  };
  // Must stop the test on a mismatch, since the loop indexes form.properties by the expected
  // count.
  ASSERT_EQ(form.properties.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(form.properties[i].name, expected[i].name);
    EXPECT_EQ(form.properties[i].value, expected[i].value);
    EXPECT_EQ(form.properties[i].line, expected[i].line);
  }

  ASSERT_EQ(form.children.size(), 2u);
  const ObjectNode& shape = form.children[0];
  EXPECT_EQ(shape.name, "aFe");
  EXPECT_EQ(shape.className, "TShape");
  EXPECT_EQ(shape.line, 13);
  ASSERT_EQ(shape.properties.size(), 1u);
  EXPECT_EQ(shape.properties[0].name, "Brush.Color");
  EXPECT_EQ(shape.properties[0].value, PropertyValue(Identifier{"clSilver"}));
  EXPECT_TRUE(shape.children.empty());

  const ObjectNode& panel = form.children[1];
  EXPECT_EQ(panel.name, "panel");
  EXPECT_EQ(panel.className, "TPanel");
  EXPECT_EQ(panel.line, 16);
  ASSERT_EQ(panel.properties.size(), 1u);
  EXPECT_EQ(panel.properties[0].value, PropertyValue(std::string()));
  ASSERT_EQ(panel.children.size(), 1u);
  const ObjectNode& label = panel.children[0];
  EXPECT_EQ(label.name, "lbl");
  EXPECT_EQ(label.className, "TLabel");
  EXPECT_EQ(label.line, 19);
  ASSERT_EQ(label.properties.size(), 1u);
  // Of the four quotes in the source, the outer two delimit the string and the inner pair stands
  // for one quote.
  EXPECT_EQ(label.properties[0].value, PropertyValue(std::string("'")));
  EXPECT_EQ(label.properties[0].line, 20);
}

// The tree test reads only the CRLF form; this ties the LF form to it, and a '\r' left in a value
// would show as a difference.
TEST(FormDescriptionParse, LineEndingsDoNotChangeTheTree) {
  const ObjectNode lf = Parse(kSample);
  const ObjectNode crlf = Parse(WithCrlf(kSample));
  ASSERT_EQ(lf.properties.size(), crlf.properties.size());
  for (std::size_t i = 0; i < lf.properties.size(); ++i) {
    EXPECT_EQ(lf.properties[i].value, crlf.properties[i].value) << lf.properties[i].name;
  }
}

// Hex gets no wrap to negative: $80000000 is 2147483648, one past the maximum, and is refused. The
// two longest texts exceed 64 bits as well, so a parser that checked the range only after
// accumulating into 64 bits could overflow first.
TEST(FormDescriptionParse, IntegersAcceptExactlyTheInt32Range) {
  struct Case {
    const char* text;
    std::int64_t value;  // ignored when the text must be refused
    bool accepted;
  };
  const Case cases[] = {
      {"2147483647", 2147483647, true},
      {"-2147483648", -2147483648LL, true},
      {"$7FFFFFFF", 0x7FFFFFFF, true},
      {"$7fffffff", 0x7FFFFFFF, true},
      {"-0", 0, true},
      {"007", 7, true},
      {"2147483648", 0, false},
      {"-2147483649", 0, false},
      {"$80000000", 0, false},
      {"$FFFFFFFF", 0, false},
      {"99999999999999999999999999", 0, false},
      {"$FFFFFFFFFFFFFFFFFFFFFFFF", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = std::string("object F: T\n  X = ") + c.text + "\nend\n";
    if (c.accepted) {
      const ObjectNode form = Parse(text);
      ASSERT_EQ(form.properties.size(), 1u);
      EXPECT_EQ(form.properties[0].value, PropertyValue(c.value));
    } else {
      try {
        Parse(text);
        // Records the failure without leaving the loop, so the remaining cases still run.
        ADD_FAILURE() << "accepted";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "line 2: integer out of range");
      }
    }
  }
}

TEST(FormDescriptionParse, NestingStopsAtThirtyTwoLevels) {
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "object o" + std::to_string(i) + ": T\n";
    for (int i = 0; i < depth; ++i) text += "end\n";
    return text;
  };
  const ObjectNode top = Parse(nested(32));
  const ObjectNode* node = &top;
  int depth = 1;
  while (!node->children.empty()) node = &node->children[0], ++depth;
  EXPECT_EQ(depth, 32);
  EXPECT_EQ(node->line, 32);

  try {
    Parse(nested(33));
    FAIL() << "33 levels accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "line 33: nesting deeper than 32 levels");
  }
}

TEST(FormDescriptionMalformed, ThrowsNamingTheLineAndWhatWasExpected) {
  struct Case {
    const char* text;
    const char* message;  // the whole message: line number and what was expected
  };
  const Case cases[] = {
      {"", "line 1: expected 'object'"},
      {"// only a comment\n\n", "line 3: expected 'object'"},
      {"Left = 1\n", "line 1: expected 'object'"},
      {"object F: T\n  Left = 1\n", "line 3: expected 'end' of object 'F' from line 1"},
      {"object F: T\n  object G: T\n  end", "line 3: expected 'end' of object 'F' from line 1"},
      {"object F: T\nend\nobject G: T\nend\n",
       "line 3: unexpected text after the end of the description"},
      {"object F: T\nend\nend\n", "line 3: unexpected text after the end of the description"},
      {"object F: T\n  Left 56\nend\n", "line 2: expected '=' after property name 'Left'"},
      {"object F: T\n  Font. = 1\nend\n", "line 2: expected name after '.' in 'Font'"},
      {"object F: T\n  = 1\nend\n", "line 2: expected property name, 'object' or 'end'"},
      {"object F: T\n  Left =   // none\nend\n", "line 2: expected property value"},
      {"object F: T\n  Left = 12px\nend\n", "line 2: expected end of line after property value"},
      {"object F: T\n  Left = -x\nend\n", "line 2: expected digit after '-'"},
      {"object F: T\n  Color = $\nend\n", "line 2: expected hex digit after '$'"},
      {"object F: T\n  Caption = 'it''s\nend\n", "line 2: unterminated string"},
      {"object F: T\r\n  Caption = 'a\r\n'\r\nend\r\n", "line 2: unterminated string"},
      {"object F: T\n  Caption = 'a\xC3'\nend\n", "line 2: invalid UTF-8 in string"},
      {"object F: T\n  Caption = '\xED\xA0\x80'\nend\n", "line 2: invalid UTF-8 in string"},
      {"object F: T\n  Caption = 'a\rb'\nend\n", "line 2: control character in string"},
      {"object F: T\n  S = [a,]\nend\n", "line 2: expected identifier in set"},
      {"object F: T\n  S = [a b]\nend\n", "line 2: expected ',' or ']' in set"},
      {"object F: T\n  S = [a\nend\n", "line 2: expected ',' or ']' in set"},
      {"object : T\nend\n", "line 1: expected object name after 'object'"},
      {"object F: T\n  object G TShape\n  end\nend\n", "line 2: expected ':' after object name"},
      {"object F:\nend\n", "line 1: expected class name after ':'"},
      {"object F: T extra\nend\n", "line 1: expected end of line after class name"},
      {"object F: T\nend F\n", "line 2: expected end of line after 'end'"},
      {"object F: T\n  Name = 'x' / 2\nend\n", "line 2: expected end of line after property value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Parse(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

// Everything the parser accepts must keep the promises its callers rely on.
void CheckTree(const ObjectNode& node, int depth, int lines) {
  // A failed ASSERT returns from this call only; callers carry on, and the failure still counts
  // against the test. The root is passed as depth 1, matching the limit of 32 levels.
  ASSERT_LE(depth, 32);
  ASSERT_GE(node.line, 1);
  ASSERT_LE(node.line, lines);
  ASSERT_FALSE(node.name.empty());
  ASSERT_FALSE(node.className.empty());
  for (const PropertyNode& p : node.properties) {
    ASSERT_GE(p.line, node.line);
    ASSERT_LE(p.line, lines);
    ASSERT_FALSE(p.name.empty());
  }
  // Children are compared with the line count of the whole text, not with their parent's line.
  for (const ObjectNode& child : node.children) CheckTree(child, depth + 1, lines);
}

int CountLines(const std::string& text) {
  // Starts at 1 so that text without a newline has one line and "a\n" has two, the same count the
  // parser uses when it reports the end of input. A lone '\r' adds nothing.
  int lines = 1;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(FormDescriptionRobustness, RandomBytesAndMutationsEitherParseOrThrow) {
  const std::string sample = WithCrlf(kSample);
  const std::string alphabet = "object end:=[],.$-'/ \t\r\n0123456789AFaz_\xC3\xA9\xFF";
  // The fixed seed makes a failing round repeatable with the same standard library; the engine's
  // sequence is standardised, but the distribution's mapping is not, so another library may
  // produce other inputs.
  std::mt19937 random(20240611);
  // Returns 0 to n - 1. n must not be 0, as n - 1 would wrap to the largest size_t; hence the + 1
  // where the text may have become empty.
  auto below = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };

  int parsed = 0;
  int refused = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    // One round in four is pure noise of 0 to 199 bytes, 1000 of the 4000. The others stay close
    // to valid text, which lets them get deep into the parser.
    if (round % 4 == 0) {
      text.resize(below(200));
      for (char& c : text) c = static_cast<char>(below(256));
    } else {
      text = sample;
      const std::size_t edits = 1 + below(4);
      for (std::size_t e = 0; e < edits; ++e) {
        // May equal text.size(). Erasing, inserting and resizing accept that position, but
        // overwriting needs its own check.
        const std::size_t at = below(text.size() + 1);
        switch (below(4)) {
          case 0:  // delete a run
            text.erase(at, below(8));
            break;
          case 1:  // insert a byte from the format's own vocabulary
            text.insert(at, 1, alphabet[below(alphabet.size())]);
            break;
          case 2:  // overwrite with any byte
            if (at < text.size()) text[at] = static_cast<char>(below(256));
            break;
          default:  // cut the input short
            text.resize(at);
            break;
        }
      }
    }
    // Only the parser's own Exception counts as a refusal; another exception type would escape and
    // fail the test.
    try {
      const ObjectNode form = Parse(text);
      CheckTree(form, 1, CountLines(text));
      ++parsed;
    } catch (const Exception&) {
      ++refused;
    }
  }
  // Both outcomes must have been reached, or the run exercised only one side of the parser.
  EXPECT_GT(parsed, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace vcl
