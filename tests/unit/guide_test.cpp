// The teacher's guide quotes the program's coefficients, its readouts and calculations built on
// them; a teacher checks the numbers in class against the screen. These tests read the guide in
// both languages and hold every such number to what the model computes.
//
// What the tests read in the guide's Markdown:
// - the coefficient table: the table whose second column's heading starts with "α"; a row per
//   material, the program's α in 10⁻⁶ K⁻¹ in the second cell;
// - in the classroom section, under each activity's heading: readout tables (material,
//   temperature, length, elongation, as the program shows them) and calculations, the list
//   items with " = ": "- Label: side = side = …", where the first side with numbers computes
//   (numbers with units, "·", "−", brackets) and the single numbers after it are its results,
//   rounded as written. A label that names a material gives the coefficient the calculation
//   uses. The answers' own text quotes no millimetres: nothing would check them there.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/expansion.h"
#include "model/material.h"
#include "model/readout_text.h"

namespace tarvelio {
namespace {

constexpr std::string_view kMinus = "−";  // U+2212 in the guide; the program's readouts write '-'

struct Guide {
  const char* path;
  std::string_view separator;
  std::array<std::string_view, kMaterials.size()> names;  // in kMaterials' order
  std::string_view classroomSection;
  std::string_view temperatureHeading;
  std::string_view lengthHeading;
  std::string_view elongationHeading;
};

const Guide kGuides[] = {
    {TARVELIO_SOURCE_DIR "/docs/ucitel.md",
     ",",
     {"Železo", "Měď", "Zinek", "Litina", "Mosaz", "Hliník"},
     "Ve třídě",
     "Teplota",
     "Délka",
     "Prodloužení"},
    {TARVELIO_SOURCE_DIR "/docs/teacher.md",
     ".",
     {"Iron", "Copper", "Zinc", "Cast iron", "Brass", "Aluminium"},
     "In the classroom",
     "Temperature",
     "Length",
     "Elongation"},
};

// A number as written: its digits and how many of them follow the decimal separator.
struct Decimal {
  std::int64_t digits = 0;
  int places = 0;
  bool operator==(const Decimal&) const = default;
};

// For the failures: "2.16", "-0.240".
void PrintTo(const Decimal& number, std::ostream* out) {
  std::string digits = std::to_string(number.digits < 0 ? -number.digits : number.digits);
  const auto places = static_cast<std::size_t>(number.places);
  if (places > 0) {
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    digits.insert(digits.size() - places, ".");
  }
  *out << (number.digits < 0 ? "-" : "") << digits;
}

bool Contains(const std::vector<Decimal>& numbers, const Decimal& number) {
  return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// Whether `stated` is `exact` rounded to the places it is written with.
bool RoundsTo(double exact, const Decimal& stated) {
  return std::llround(exact * std::pow(10.0, stated.places)) == stated.digits;
}

std::string_view Trim(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  while (text.ends_with(' ')) text.remove_suffix(1);
  return text;
}

bool Take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The number at the front of `text` ("−0,240", "12", "1000.360"), taken off it.
std::optional<Decimal> TakeDecimal(std::string_view& text, std::string_view separator) {
  std::string_view rest = text;
  const bool negative = Take(rest, kMinus) || Take(rest, "-");
  Decimal number;
  bool any = false;
  bool fraction = false;
  while (!rest.empty()) {
    if (IsDigit(rest.front())) {
      number.digits = number.digits * 10 + (rest.front() - '0');
      number.places += fraction ? 1 : 0;
      any = true;
      rest.remove_prefix(1);
    } else if (any && !fraction && rest.starts_with(separator) && rest.size() > separator.size() &&
               IsDigit(rest[separator.size()])) {
      fraction = true;
      rest.remove_prefix(separator.size());
    } else {
      break;
    }
  }
  if (!any) return std::nullopt;
  if (negative) number.digits = -number.digits;
  text = rest;
  return number;
}

// A whole cell that is one number, optionally followed by `unit`.
std::optional<Decimal> CellNumber(std::string_view cell, std::string_view separator,
                                  std::string_view unit = "") {
  std::optional<Decimal> number = TakeDecimal(cell, separator);
  if (!number || cell != unit) return std::nullopt;
  return number;
}

struct Unit {
  std::string_view name;
  double millimetres;  // a length's factor to millimetres; 1 for anything else
};

constexpr Unit kUnits[] = {{"mm", 1.0}, {"km", 1e6}, {"m", 1e3}, {"K⁻¹", 1.0}, {"K", 1.0}};

struct Quantity {
  Decimal number;
  Unit unit;
};

// One side of a calculation, its value in millimetres where it is a length.
struct Side {
  std::vector<Quantity> quantities;
  std::optional<Decimal> coefficient;  // the α written, in 10⁻⁶ K⁻¹
  bool computes = false;               // it has an operation, not a stated result alone
  double value = 0;
};

// Reads a side: numbers with units, "·", "−" and brackets. Lengths come out in millimetres;
// kelvins, K⁻¹ and 10⁻⁶ are plain factors. A number before "· 10⁻⁶" is a coefficient: the side
// computes with the program's own value of it (`alpha`, in 10⁻⁶ K⁻¹), not with the rounded one.
class SideReader {
 public:
  SideReader(std::string_view text, std::string_view separator, std::optional<double> alpha)
      : text_(text), separator_(separator), alpha_(alpha) {}

  std::optional<Side> Read() {
    const std::optional<double> value = Sum();
    SkipSpaces(text_);
    if (!value || !text_.empty()) return std::nullopt;
    side_.value = *value;
    return side_;
  }

 private:
  static void SkipSpaces(std::string_view& text) {
    while (text.starts_with(' ')) text.remove_prefix(1);
  }

  std::optional<double> Sum() {
    std::optional<double> value = Product();
    for (;;) {
      SkipSpaces(text_);
      if (!value || !Take(text_, kMinus)) return value;
      side_.computes = true;
      const std::optional<double> subtrahend = Product();
      if (!subtrahend) return std::nullopt;
      *value -= *subtrahend;
    }
  }

  std::optional<double> Product() {
    std::optional<double> value = Factor();
    for (;;) {
      SkipSpaces(text_);
      if (!value || !Take(text_, "·")) return value;
      side_.computes = true;
      const std::optional<double> factor = Factor();
      if (!factor) return std::nullopt;
      *value *= *factor;
    }
  }

  std::optional<double> Factor() {
    SkipSpaces(text_);
    if (Take(text_, "(")) {
      const std::optional<double> value = Sum();
      SkipSpaces(text_);
      if (!Take(text_, ")")) return std::nullopt;
      return value;
    }
    if (Take(text_, "10⁻⁶")) return 1e-6 * TakeUnit().millimetres;
    const std::optional<Decimal> number = TakeDecimal(text_, separator_);
    if (!number) return std::nullopt;
    std::string_view ahead = text_;
    SkipSpaces(ahead);
    if (ahead.starts_with("· 10⁻⁶")) {
      if (!alpha_ || side_.coefficient) return std::nullopt;
      side_.coefficient = number;
      return *alpha_;
    }
    const Unit unit = TakeUnit();
    side_.quantities.push_back({*number, unit});
    return static_cast<double>(number->digits) / std::pow(10.0, number->places) * unit.millimetres;
  }

  // The unit after a number, if one follows; none is a plain factor.
  Unit TakeUnit() {
    std::string_view rest = text_;
    SkipSpaces(rest);
    for (const Unit& unit : kUnits) {
      std::string_view after = rest;
      if (Take(after, unit.name) &&
          (after.empty() || after.starts_with(' ') || after.starts_with(')'))) {
        text_ = after;
        return unit;
      }
    }
    return {"", 1.0};
  }

  std::string_view text_;
  std::string_view separator_;
  std::optional<double> alpha_;
  Side side_;
};

struct Coefficient {
  std::size_t material;
  Decimal alpha;
  bool operator==(const Coefficient&) const = default;
};

void PrintTo(const Coefficient& row, std::ostream* out) {
  *out << kMaterials[row.material].key << " ";
  PrintTo(row.alpha, out);
}

struct Readout {
  std::size_t material;
  int temperature;
  std::string length;  // as written, with an ASCII minus
  std::string elongation;
};

struct Calculation {
  std::string line;
  std::optional<std::size_t> material;
  std::vector<Side> sides;  // those with numbers, in order
};

struct Activity {
  std::string title;
  std::vector<Readout> readouts;
  std::vector<Calculation> calculations;
  std::vector<std::string> prose;
};

struct ParsedGuide {
  std::vector<Coefficient> coefficients;
  std::vector<Activity> activities;
  std::vector<std::string> unreadable;  // lines the tests are meant to read and cannot
};

std::optional<std::size_t> MaterialNamed(const Guide& guide, std::string_view name) {
  for (std::size_t i = 0; i < guide.names.size(); ++i) {
    if (guide.names[i] == name) return i;
  }
  return std::nullopt;
}

std::string AsciiMinus(std::string_view text) {
  std::string out(text);
  for (std::size_t at = out.find(kMinus); at != std::string::npos; at = out.find(kMinus, at)) {
    out.replace(at, kMinus.size(), "-");
  }
  return out;
}

std::vector<std::string> Cells(std::string_view row) {
  std::vector<std::string> cells;
  row = Trim(row);
  row.remove_prefix(1);
  while (!row.empty()) {
    const std::size_t bar = row.find('|');
    cells.emplace_back(Trim(row.substr(0, bar)));
    row.remove_prefix(bar == std::string_view::npos ? row.size() : bar + 1);
  }
  return cells;
}

class GuideParser {
 public:
  explicit GuideParser(const Guide& guide) : guide_(guide) {}

  ParsedGuide Parse() {
    std::ifstream in(guide_.path, std::ios::binary);
    if (!in) {
      parsed_.unreadable.emplace_back(std::string("no file ") + guide_.path);
      return parsed_;
    }
    std::vector<std::vector<std::string>> table;
    std::string line;
    while (std::getline(in, line)) {
      if (line.starts_with("|")) {
        table.push_back(Cells(line));
        continue;
      }
      if (!table.empty()) Table(table);
      table.clear();
      Line(line);
    }
    if (!table.empty()) Table(table);
    return parsed_;
  }

 private:
  void Line(const std::string& line) {
    std::string_view text = line;
    if (Take(text, "## ")) {
      inClassroom_ = text == guide_.classroomSection;
      inActivity_ = false;
    } else if (Take(text, "### ") && inClassroom_) {
      parsed_.activities.push_back(Activity{std::string(text), {}, {}, {}});
      inActivity_ = true;
    } else if (inActivity_ && line.starts_with("- ") && line.find(" = ") != std::string::npos) {
      CalculationLine(line);
    } else if (inActivity_) {
      parsed_.activities.back().prose.push_back(line);
    }
  }

  void CalculationLine(const std::string& line) {
    std::string_view text = line;
    text.remove_prefix(2);
    const std::size_t colon = text.find(": ");
    if (colon == std::string_view::npos) {
      parsed_.unreadable.push_back(line);
      return;
    }
    Calculation calculation{line, MaterialNamed(guide_, text.substr(0, colon)), {}};
    const std::optional<double> alpha =
        calculation.material ? std::optional<double>(kMaterials[*calculation.material].alpha * 1e6)
                             : std::nullopt;
    text.remove_prefix(colon + 2);
    if (text.ends_with('.')) text.remove_suffix(1);
    for (;;) {
      const std::size_t equals = text.find(" = ");
      const std::string_view side = text.substr(0, equals);
      // The symbols ("Δl", "α · l₀ · Δt") name what the numbers after them give.
      if (side.find_first_of("0123456789") != std::string_view::npos) {
        std::optional<Side> read = SideReader(side, guide_.separator, alpha).Read();
        if (!read) {
          parsed_.unreadable.push_back(line);
          return;
        }
        calculation.sides.push_back(*read);
      }
      if (equals == std::string_view::npos) break;
      text.remove_prefix(equals + 3);
    }
    if (calculation.sides.empty()) {
      parsed_.unreadable.push_back(line);
      return;
    }
    parsed_.activities.back().calculations.push_back(calculation);
  }

  void Table(const std::vector<std::vector<std::string>>& table) {
    const std::vector<std::string>& heading = table.front();
    if (heading.size() >= 2 && heading[1].starts_with("α")) {
      for (std::size_t row = 2; row < table.size(); ++row) CoefficientRow(table[row]);
    } else if (inActivity_) {
      const auto column = [&heading](std::string_view name) {
        for (std::size_t i = 0; i < heading.size(); ++i) {
          if (heading[i] == name) return i;
        }
        return heading.size();
      };
      const std::array<std::size_t, 3> columns{column(guide_.temperatureHeading),
                                               column(guide_.lengthHeading),
                                               column(guide_.elongationHeading)};
      for (std::size_t row = 2; row < table.size(); ++row) ReadoutRow(table[row], columns);
    }
  }

  void CoefficientRow(const std::vector<std::string>& cells) {
    const std::optional<std::size_t> material =
        cells.empty() ? std::nullopt : MaterialNamed(guide_, cells[0]);
    const std::optional<Decimal> alpha =
        cells.size() < 2 ? std::nullopt : CellNumber(cells[1], guide_.separator);
    if (!material || !alpha) {
      parsed_.unreadable.push_back(cells.empty() ? "" : cells[0]);
      return;
    }
    parsed_.coefficients.push_back({*material, *alpha});
  }

  void ReadoutRow(const std::vector<std::string>& cells, const std::array<std::size_t, 3>& at) {
    const auto cell = [&cells](std::size_t i) {
      return i < cells.size() ? cells[i] : std::string();
    };
    const std::optional<std::size_t> material = MaterialNamed(guide_, cell(0));
    const std::optional<Decimal> temperature = CellNumber(cell(at[0]), guide_.separator, " °C");
    if (!material || !temperature || temperature->places != 0 ||
        !CellNumber(cell(at[1]), guide_.separator, " mm") ||
        !CellNumber(cell(at[2]), guide_.separator, " mm")) {
      parsed_.unreadable.push_back(parsed_.activities.back().title + ": " + cell(0) + " " +
                                   cell(at[0]));
      return;
    }
    parsed_.activities.back().readouts.push_back({*material, static_cast<int>(temperature->digits),
                                                  AsciiMinus(cell(at[1])),
                                                  AsciiMinus(cell(at[2]))});
  }

  const Guide& guide_;
  ParsedGuide parsed_;
  bool inClassroom_ = false;
  bool inActivity_ = false;  // the lines go to parsed_.activities.back()
};

ParsedGuide Parse(const Guide& guide) {
  return GuideParser(guide).Parse();
}

TEST(GuideNumbers, EveryTableAndCalculationReads) {
  for (const Guide& guide : kGuides) {
    SCOPED_TRACE(guide.path);
    const ParsedGuide parsed = Parse(guide);
    for (const std::string& line : parsed.unreadable) ADD_FAILURE() << "cannot read: " << line;
    ASSERT_FALSE(parsed.activities.empty());
    for (const Activity& activity : parsed.activities) {
      SCOPED_TRACE(activity.title);
      // An answer the class checks on the screen shows the readouts and works the numbers out.
      EXPECT_FALSE(activity.readouts.empty());
      EXPECT_FALSE(activity.calculations.empty());
    }
  }
}

TEST(GuideNumbers, CoefficientTableGivesTheProgramsCoefficients) {
  for (const Guide& guide : kGuides) {
    SCOPED_TRACE(guide.path);
    const ParsedGuide parsed = Parse(guide);
    std::array<int, kMaterials.size()> rows{};
    for (const Coefficient& row : parsed.coefficients) {
      const Material& material = kMaterials[row.material];
      ++rows[row.material];
      EXPECT_TRUE(RoundsTo(material.alpha * 1e6, row.alpha))
          << guide.names[row.material] << ": " << row.alpha.digits << " with " << row.alpha.places
          << " decimals, the program's " << material.alpha * 1e6;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i], 1) << guide.names[i] << " in the coefficient table";
    }
  }
}

TEST(GuideNumbers, ReadoutsAreWhatTheProgramShows) {
  for (const Guide& guide : kGuides) {
    SCOPED_TRACE(guide.path);
    for (const Activity& activity : Parse(guide).activities) {
      SCOPED_TRACE(activity.title);
      for (const Readout& row : activity.readouts) {
        SCOPED_TRACE(std::string(guide.names[row.material]) + " at " +
                     std::to_string(row.temperature));
        const RodState rod = ComputeRod(kMaterials[row.material], row.temperature);
        EXPECT_EQ(row.length, FormatMillimetres(rod.length, guide.separator));
        EXPECT_EQ(row.elongation, FormatMillimetres(rod.elongation, guide.separator));
      }
    }
  }
}

// A calculation's first side with numbers computes, from the program's coefficient (written
// rounded), readouts the activity's table shows and a change between temperatures it shows
// (or the rods' 20 °C); each side after it is a result, the computed value rounded as written.
TEST(GuideNumbers, CalculationsComeOutAsTheProgramComputes) {
  for (const Guide& guide : kGuides) {
    SCOPED_TRACE(guide.path);
    for (const Activity& activity : Parse(guide).activities) {
      std::vector<Decimal> shown;
      std::vector<int> temperatures{kReferenceTemperature};
      for (const Readout& row : activity.readouts) {
        for (std::string_view cell : {row.length, row.elongation}) {
          shown.push_back(TakeDecimal(cell, guide.separator).value_or(Decimal{}));
        }
        temperatures.push_back(row.temperature);
      }
      std::vector<Decimal> changes;
      for (int from : temperatures) {
        for (int to : temperatures) changes.push_back({to - from, 0});
      }
      for (const Calculation& calculation : activity.calculations) {
        SCOPED_TRACE(calculation.line);
        const Side& computed = calculation.sides.front();
        EXPECT_TRUE(computed.computes);
        EXPECT_GE(calculation.sides.size(), 2U) << "a calculation without a result";

        EXPECT_EQ(calculation.material.has_value(), computed.coefficient.has_value())
            << "a material's calculation starts from its coefficient";
        if (calculation.material && computed.coefficient) {
          EXPECT_TRUE(
              RoundsTo(kMaterials[*calculation.material].alpha * 1e6, *computed.coefficient));
        }
        for (const Quantity& quantity : computed.quantities) {
          if (quantity.unit.name == "mm" && quantity.number.places == 3) {
            EXPECT_TRUE(Contains(shown, quantity.number))
                << quantity.number.digits << " µm is no readout of the activity's table";
          } else if (quantity.unit.name == "K") {
            EXPECT_TRUE(Contains(changes, quantity.number))
                << quantity.number.digits << " K is no change between the activity's temperatures";
          }
        }

        for (std::size_t i = 1; i < calculation.sides.size(); ++i) {
          const Side& side = calculation.sides[i];
          if (side.computes || side.quantities.size() != 1) {
            ADD_FAILURE() << "side " << i << " is no single result";
            continue;
          }
          const Quantity& result = side.quantities.front();
          const double value = computed.value / result.unit.millimetres;
          EXPECT_TRUE(RoundsTo(value, result.number))
              << result.number.digits << " with " << result.number.places << " decimals "
              << result.unit.name << ", computed " << value;
        }
      }
    }
  }
}

// A millimetre figure in an answer's text would be checked by nothing: the answers quote them
// in the tables and calculations only.
TEST(GuideNumbers, AnswersQuoteMillimetresOnlyWhereTheyAreChecked) {
  for (const Guide& guide : kGuides) {
    SCOPED_TRACE(guide.path);
    for (const Activity& activity : Parse(guide).activities) {
      for (const std::string& line : activity.prose) {
        for (std::size_t at = line.find(" mm"); at != std::string::npos;
             at = line.find(" mm", at + 1)) {
          EXPECT_FALSE(at > 0 && IsDigit(line[at - 1])) << activity.title << ": " << line;
        }
      }
    }
  }
}

// Every number a calculation is written with, in order: the coefficient first.
std::vector<Decimal> NumbersOf(const Calculation& calculation) {
  std::vector<Decimal> numbers;
  for (const Side& side : calculation.sides) {
    if (side.coefficient) numbers.push_back(*side.coefficient);
    for (const Quantity& quantity : side.quantities) numbers.push_back(quantity.number);
  }
  return numbers;
}

// The two languages are one guide: the same coefficients, and in each activity the same rows
// and the same calculations. (The readouts' values follow from their rows, checked above.)
TEST(GuideNumbers, BothLanguagesGiveTheSameNumbers) {
  const ParsedGuide czech = Parse(kGuides[0]);
  const ParsedGuide english = Parse(kGuides[1]);
  EXPECT_EQ(czech.coefficients, english.coefficients);
  ASSERT_EQ(czech.activities.size(), english.activities.size());
  for (std::size_t i = 0; i < czech.activities.size(); ++i) {
    const Activity& cs = czech.activities[i];
    const Activity& en = english.activities[i];
    SCOPED_TRACE(cs.title + " / " + en.title);
    const auto rows = [](const Activity& activity) {
      std::vector<std::pair<std::size_t, int>> rows;
      for (const Readout& row : activity.readouts) rows.emplace_back(row.material, row.temperature);
      return rows;
    };
    EXPECT_EQ(rows(cs), rows(en));
    ASSERT_EQ(cs.calculations.size(), en.calculations.size());
    for (std::size_t c = 0; c < cs.calculations.size(); ++c) {
      EXPECT_EQ(cs.calculations[c].material, en.calculations[c].material);
      EXPECT_EQ(NumbersOf(cs.calculations[c]), NumbersOf(en.calculations[c]))
          << cs.calculations[c].line << "\n"
          << en.calculations[c].line;
    }
  }
}

}  // namespace
}  // namespace tarvelio
