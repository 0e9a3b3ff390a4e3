/*
 * Turns the text of a window description into a tree of ObjectNode values in one forward pass.
 * Parse looks at the first word of a line to tell whether it opens an object, closes one or sets a
 * property, and keeps the objects still open on an explicit stack. The readers share one position
 * within the current line, and each leaves it just past what it took. The first error throws, so
 * the caller gets a whole tree or none.
 */
#include "vcl/form_description.h"

#include <cstddef>
#include <limits>
#include <string_view>
#include <utility>

#include "vcl/exception.h"

namespace vcl {
namespace {

// Bounds the finished tree as well, and with it the recursion needed to walk or destroy nested
// nodes.
constexpr std::size_t kMaxDepth = 32;
// Held in 64 bits so that kMaxInt + 1, which ReadDecimal compares with, does not overflow.
constexpr std::int64_t kMaxInt = std::numeric_limits<std::int32_t>::max();

bool IsSpace(std::uint8_t c) {
  return c == ' ' || c == '\t';
}
bool IsNameStart(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsNameChar(std::uint8_t c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

int HexDigit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence at p, or 0. Overlong forms, surrogates and code
// points past U+10FFFF are refused so that captions reach the text renderer clean.
std::size_t Utf8SequenceLength(const std::uint8_t* p, std::size_t available) {
  // Reads p[0] before it looks at available, so the caller must have at least one byte left.
  std::size_t length = 0;
  std::uint32_t code = 0;
  // 0xC0 and 0xC1 could start only overlong forms of ASCII, so two-byte sequences begin at 0xC2.
  if (p[0] >= 0xC2 && p[0] <= 0xDF) {
    length = 2, code = p[0] & 0x1Fu;
  } else if ((p[0] & 0xF0) == 0xE0) {
    length = 3, code = p[0] & 0x0Fu;
  } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
    length = 4, code = p[0] & 0x07u;
  } else {
    return 0;
  }
  if (available < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (p[i] & 0x3Fu);
  }
  if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return 0;
  if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return 0;
  return length;
}

// Reads the description one line at a time; a token never spans lines, so every read is
// bounded by the end of the current line.
class Parser {
 public:
  explicit Parser(std::span<const std::uint8_t> text) : text_(text) {
    // Moves next_ rather than pos_, because NextLine starts each line from next_.
    if (text_.size() >= 3 && text_[0] == 0xEF && text_[1] == 0xBB && text_[2] == 0xBF) next_ = 3;
  }

  ObjectNode Parse() {
    std::vector<ObjectNode> open;
    ObjectNode result;
    bool done = false;
    while (NextLine()) {
      SkipSpaces();
      if (AtLineEnd()) continue;
      if (done) Fail("unexpected text after the end of the description");
      // Keywords are compared with the whole dotted word, so a line starting "object.Left" is read
      // as a property.
      const std::string word = ReadDottedName();
      if (word == "object") {
        // Checked before the push, when the stack holds one entry for each enclosing object.
        if (open.size() == kMaxDepth) Fail("nesting deeper than 32 levels");
        open.push_back(ReadObjectHeader());
      } else if (open.empty()) {
        Fail("expected 'object'");
      } else if (word == "end") {
        ExpectLineEnd("'end'");
        // Moved out before pop_back destroys the entry. A child joins its parent only at its own
        // 'end', which still keeps siblings in the order written, since one closes before the next
        // opens.
        ObjectNode node = std::move(open.back());
        open.pop_back();
        if (open.empty()) {
          result = std::move(node);
          done = true;
        } else {
          open.back().children.push_back(std::move(node));
        }
      } else if (word.empty()) {
        Fail("expected property name, 'object' or 'end'");
      } else {
        open.back().properties.push_back(ReadProperty(word));
      }
    }
    // Input holding nothing but blank lines and comments ends here. With an object still open, the
    // innermost one is named instead.
    if (!done && open.empty()) Fail("expected 'object'");
    if (!done) {
      const ObjectNode& last = open.back();
      Fail("expected 'end' of object '" + last.name + "' from line " + std::to_string(last.line));
    }
    return result;
  }

 private:
  // Lines end at '\n' (an optional '\r' before it belongs to the ending). Text after the last
  // '\n' is one more line, possibly empty, so errors at the end of input name a real line.
  bool NextLine() {
    // For "a\n" the first call leaves next_ at the end of the text, the second yields an empty
    // line and sets finished_, and the third returns false.
    if (finished_) return false;
    if (line_ == std::numeric_limits<int>::max()) Fail("too many lines");
    ++line_;
    pos_ = next_;
    std::size_t end = pos_;
    while (end < text_.size() && text_[end] != '\n') ++end;
    if (end < text_.size()) {
      next_ = end + 1;
    } else {
      finished_ = true;
    }
    // The end > pos_ test keeps an empty line from looking at the byte before it. One '\r' is
    // dropped; another stays in the line, where it does not count as a space.
    if (end > pos_ && text_[end - 1] == '\r') --end;
    end_ = end;
    return true;
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw Exception("line " + std::to_string(line_) + ": " + what);
  }

  bool Peek(std::uint8_t c) const { return pos_ < end_ && text_[pos_] == c; }

  void SkipSpaces() {
    while (pos_ < end_ && IsSpace(text_[pos_])) ++pos_;
  }

  bool AtLineEnd() const {
    // A single '/' is not a comment. A "//" inside a string is not mistaken for one, because
    // ReadString consumes it first.
    return pos_ == end_ || (Peek('/') && pos_ + 1 < end_ && text_[pos_ + 1] == '/');
  }

  void ExpectLineEnd(std::string_view after) {
    SkipSpaces();
    if (!AtLineEnd()) Fail("expected end of line after " + std::string(after));
  }

  // Empty when the line does not continue with a name.
  std::string ReadName() {
    const std::size_t start = pos_;
    if (pos_ < end_ && IsNameStart(text_[pos_])) {
      while (pos_ < end_ && IsNameChar(text_[pos_])) ++pos_;
    }
    // Without a name the position has not moved, so the caller can still test for something else
    // there.
    return std::string(text_.begin() + start, text_.begin() + pos_);
  }

  std::string ReadDottedName() {
    std::string name = ReadName();
    while (!name.empty() && Peek('.')) {
      ++pos_;
      const std::string part = ReadName();
      if (part.empty()) Fail("expected name after '.' in '" + name + "'");
      name += '.' + part;
    }
    return name;
  }

  ObjectNode ReadObjectHeader() {
    ObjectNode node;
    node.line = line_;
    SkipSpaces();
    node.name = ReadName();
    if (node.name.empty()) Fail("expected object name after 'object'");
    SkipSpaces();
    if (!Peek(':')) Fail("expected ':' after object name");
    ++pos_;
    SkipSpaces();
    node.className = ReadName();
    if (node.className.empty()) Fail("expected class name after ':'");
    ExpectLineEnd("class name");
    return node;
  }

  PropertyNode ReadProperty(const std::string& name) {
    PropertyNode property{name, {}, line_};
    SkipSpaces();
    if (!Peek('=')) Fail("expected '=' after property name '" + name + "'");
    ++pos_;
    SkipSpaces();
    property.value = ReadValue();
    ExpectLineEnd("property value");
    return property;
  }

  PropertyValue ReadValue() {
    // The first character settles the kind of value. A bare name stays an Identifier, because
    // whether it means a colour, a Boolean or a handler depends on the property it is applied to.
    if (Peek('\'')) return ReadString();
    if (Peek('[')) return ReadSet();
    if (Peek('$')) return ReadHex();
    if (Peek('-') || (pos_ < end_ && IsDigit(text_[pos_]))) return ReadDecimal();
    std::string name = ReadName();
    if (name.empty()) Fail("expected property value");
    return Identifier{std::move(name)};
  }

  std::int64_t ReadDecimal() {
    const bool negative = Peek('-');
    if (negative) ++pos_;
    if (pos_ == end_ || !IsDigit(text_[pos_])) Fail("expected digit after '-'");
    std::int64_t value = 0;
    // Stops growing past the int32 range, so any number of digits cannot overflow.
    while (pos_ < end_ && IsDigit(text_[pos_])) {
      // Growth stops once value exceeds kMaxInt + 1, which leaves it at most about ten times that,
      // well within 64 bits. The remaining digits are still consumed, so the error is about the
      // range and not about leftover text.
      if (value <= kMaxInt + 1) value = value * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    // The negative side reaches one further: -2147483648 passes, 2147483648 does not.
    if (value > kMaxInt + (negative ? 1 : 0)) Fail("integer out of range");
    return negative ? -value : value;
  }

  // Hex is for colours and flags; like decimal it must fit int32 (no wrap to negative).
  std::int64_t ReadHex() {
    ++pos_;
    if (pos_ == end_ || HexDigit(text_[pos_]) < 0) Fail("expected hex digit after '$'");
    std::int64_t value = 0;
    while (pos_ < end_ && HexDigit(text_[pos_]) >= 0) {
      // The limit is on the value and not the digit count, so leading zeros as in $00EFF7F7 do no
      // harm.
      if (value <= kMaxInt) value = value * 16 + HexDigit(text_[pos_]);
      ++pos_;
    }
    if (value > kMaxInt) Fail("integer out of range");
    return value;
  }

  std::string ReadString() {
    ++pos_;
    std::string value;
    for (;;) {
      // Tested before each read, since the line may end right after the opening quote or after a
      // doubled one.
      if (pos_ == end_) Fail("unterminated string");
      const std::uint8_t c = text_[pos_];
      if (c == '\'') {
        ++pos_;
        // A quote ends the string unless another follows: 'it''s' gives it's, and '''' gives a
        // single quote.
        if (!Peek('\'')) return value;
        value += '\'';
        ++pos_;
      } else if (c < 0x20 || c == 0x7F) {
        if (c != '\t') Fail("control character in string");
        value += '\t';
        ++pos_;
      } else if (c < 0x80) {
        value += static_cast<char>(c);
        ++pos_;
      } else {
        // The length passed stops at the end of the line, so a sequence cut off there is refused.
        const std::size_t length = Utf8SequenceLength(&text_[pos_], end_ - pos_);
        if (length == 0) Fail("invalid UTF-8 in string");
        value.append(text_.begin() + pos_, text_.begin() + pos_ + length);
        pos_ += length;
      }
    }
  }

  IdentifierSet ReadSet() {
    ++pos_;
    IdentifierSet set;
    SkipSpaces();
    if (Peek(']')) {
      ++pos_;
      return set;
    }
    for (;;) {
      // After a comma a name must follow, so "[a,]" fails while "[]" was accepted above. Repeated
      // names are kept as written.
      std::string name = ReadName();
      if (name.empty()) Fail("expected identifier in set");
      set.push_back(std::move(name));
      SkipSpaces();
      if (Peek(']')) {
        ++pos_;
        return set;
      }
      if (!Peek(',')) Fail("expected ',' or ']' in set");
      ++pos_;
      SkipSpaces();
    }
  }

  // A view of the caller's bytes, which must outlive the parser.
  std::span<const std::uint8_t> text_;
  std::size_t next_ = 0;  // start of the next line
  std::size_t pos_ = 0;   // read position in the current line
  std::size_t end_ = 0;   // end of the current line, without its ending
  // Becomes 1 with the first NextLine, before anything can fail.
  int line_ = 0;
  bool finished_ = false;
};

}  // namespace

ObjectNode ParseFormDescription(std::span<const std::uint8_t> text) {
  return Parser(text).Parse();
}

}  // namespace vcl
