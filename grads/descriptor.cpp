/*
 * Builds the lines of a GrADS descriptor from a DescriptorContent and writes them to an
 * OutputFile. write_descriptor first runs check_descriptor, which asks descriptor_fault for the
 * first problem in the PDEF spec, the x, y and z axes, the TDEF count and the variables, in that
 * order, and stops the run with that message. descriptor_lines then assembles the header, the
 * optional PDEF line, the axis lines, TDEF, the optional VECTORPAIRS line, VARS, one line per
 * variable and ENDVARS, with blank lines between the groups. Keyword-only and text lines are
 * padded to kDescriptorLineWidth, while the numbered lines are built from fixed-width fields.
 */
#include "descriptor.hpp"

#include <cmath>

#include "fixed_format.hpp"
#include "free_format.hpp"
#include "number_text.hpp"
#include "stop.hpp"
#include "undefined_value.hpp"

namespace tevanor {

namespace {

// Field widths of the numbered lines.
constexpr int kCountWidth = 7;       // I7: axis counts, TDEF count, PDEF nx
constexpr int kPdefNyWidth = 6;      // I6: PDEF ny
constexpr int kVarsWidth = 3;        // I3: VARS count
constexpr int kNameWidth = 4;        // variable name in the variable lines
constexpr int kProjectionWidth = 10; // A10: the PDEF projection keyword
constexpr int kUndefWidth = 11;      // E11.2
constexpr int kUndefDecimals = 2;

// The largest values the I7, I6 and I3 fields hold. count_fault refuses anything outside 1 up to
// these.
constexpr std::int64_t kLargestCount = 9'999'999;
constexpr std::int64_t kLargestPdefNy = 999'999;
constexpr std::int64_t kLargestVars = 999;

// Follows an Index axis's count: a linear axis starting at 1 with step 1.
constexpr std::string_view kIndexAxisText = "   LINEAR          1          1 ";
constexpr std::string_view kTdefText = "   LINEAR   00:00Z01JAN0001  1yr";
constexpr std::string_view kUnitsText = "   0    ";
constexpr std::string_view kProjection = "ETA.U";

// A fixed text padded with blanks to the line width (never cut).
std::string fixed_line(std::string_view text) {
  // Text longer than the line width is kept whole, so such a line comes out wider than
  // kDescriptorLineWidth.
  std::string line(text);
  if (line.size() < kDescriptorLineWidth) line.resize(kDescriptorLineWidth, ' ');
  return line;
}

std::string number(float value, NumberField field) {
  return fmt_f(value, field.width, field.decimals);
}

// An overflowing fixed field is recognised by an asterisk anywhere in its formatted text.
bool fits(const std::string& field) { return field.find('*') == std::string::npos; }

// Returns empty for a count in 1..largest. For example, 0 against kLargestCount gives "<what> 0 is
// outside 1..9999999".
std::string count_fault(std::string_view what, std::int64_t count, std::int64_t largest) {
  if (count >= 1 && count <= largest) return {};
  return std::string(what) + " " + std::to_string(count) + " is outside 1.." +
         std::to_string(largest);
}

// Formats the value exactly as pdef_line and axis_lines do, so a value that would print as
// asterisks is refused before anything is written. Infinities and NaN are caught first.
std::string value_fault(std::string_view what, float value, NumberField field) {
  if (!std::isfinite(value)) return std::string(what) + " is not a finite number";
  if (!fits(number(value, field)))
    return std::string(what) + " " + fixed_text(value, field.decimals) + " does not fit F" +
           std::to_string(field.width) + "." + std::to_string(field.decimals);
  return {};
}

// The negated test also rejects zero and negative spacings. NaN has already been refused by
// value_fault.
std::string spacing_fault(std::string_view what, float value, NumberField field) {
  if (auto fault = value_fault(what, value, field); !fault.empty()) return fault;
  if (!(value > 0.0f)) return std::string(what) + " " + fixed_text(value, field.decimals) +
                              " is not a positive spacing";
  return {};
}

std::string axis_fault(std::string_view keyword, const DescriptorAxis& axis) {
  // The keyword carries a leading blank, so " XDEF" names its faults "XDEF".
  const std::string name(keyword.substr(1));
  if (auto fault = count_fault(name + " count", axis.count, kLargestCount); !fault.empty())
    return fault;
  switch (axis.kind) {
    case AxisKind::Index:
      return {};
    case AxisKind::Linear:
      if (auto fault = value_fault(name + " first value", axis.first, axis.first_field);
          !fault.empty())
        return fault;
      return spacing_fault(name + " step", axis.step, axis.step_field);
    case AxisKind::Levels:
      // levels_axis sets count from the span, but a count edited afterwards is caught here.
      if (axis.levels.size() != static_cast<std::size_t>(axis.count))
        return name + " count differs from its number of levels";
      for (float level : axis.levels)
        if (!std::isfinite(level)) return name + " holds a level that is not a finite number";
      return {};
  }
  // Reached only for an AxisKind value outside the three handled cases.
  return {};
}

std::string pdef_fault(const PdefSpec& pdef) {
  if (auto f = count_fault("PDEF x count", pdef.nx, kLargestCount); !f.empty()) return f;
  // ny is printed in the narrower I6 field, so its limit is lower than nx's.
  if (auto f = count_fault("PDEF y count", pdef.ny, kLargestPdefNy); !f.empty()) return f;
  // Uses kAxisField, the same field pdef_line prints these values with.
  if (auto f = value_fault("PDEF centre longitude", pdef.lon0, kAxisField); !f.empty()) return f;
  if (auto f = value_fault("PDEF centre latitude", pdef.lat0, kAxisField); !f.empty()) return f;
  if (auto f = spacing_fault("PDEF x spacing", pdef.dx, kAxisField); !f.empty()) return f;
  return spacing_fault("PDEF y spacing", pdef.dy, kAxisField);
}

std::string variables_fault(const DescriptorContent& content) {
  const auto count = static_cast<std::int64_t>(content.variables.size());
  if (auto f = count_fault("VARS count", count, kLargestVars); !f.empty()) return f;
  for (const auto& v : content.variables) {
    if (v.name.empty() || v.name.size() > static_cast<std::size_t>(kNameWidth))
      return "variable name \"" + v.name + "\" is not 1 to 4 characters";
    // A variable may have from zero levels up to the z axis count.
    if (v.levels < 0 || v.levels > content.z.count)
      return "variable " + v.name + " has " + std::to_string(v.levels) +
             " levels, the z axis " + std::to_string(content.z.count);
  }
  return {};
}

}  // namespace

DescriptorAxis linear_axis(std::int32_t count, float first, float step, NumberField first_field,
                           NumberField step_field) {
  DescriptorAxis axis;
  axis.kind = AxisKind::Linear;
  axis.count = count;
  axis.first = first;
  axis.step = step;
  axis.first_field = first_field;
  axis.step_field = step_field;
  return axis;
}

DescriptorAxis index_axis(std::int32_t count) {
  DescriptorAxis axis;
  axis.kind = AxisKind::Index;
  axis.count = count;
  return axis;
}

DescriptorAxis levels_axis(std::span<const float> levels) {
  DescriptorAxis axis;
  axis.kind = AxisKind::Levels;
  axis.count = static_cast<std::int32_t>(levels.size());
  axis.levels.assign(levels.begin(), levels.end());
  return axis;
}

std::string descriptor_blank_line() { return std::string(kDescriptorLineWidth, ' '); }

std::string dset_line(std::string_view data_file) {
  return fixed_line(" DSET    " + std::string(data_file));
}

std::string title_line(std::string_view title) {
  return fixed_line(" TITLE   " + std::string(title));
}

std::string options_line() { return fixed_line(" OPTIONS sequential big_endian"); }

// Like the PDEF, axis, TDEF and VARS lines, this line is not padded to the line width.
std::string undef_line() {
  return " UNDEF" + fmt_e(kUndefinedValue, kUndefWidth, kUndefDecimals);
}

std::string pdef_line(const PdefSpec& pdef) {
  return " PDEF" + fmt_i(pdef.nx, kCountWidth) + fmt_i(pdef.ny, kPdefNyWidth) +
         fmt_a(kProjection, kProjectionWidth) + number(pdef.lon0, kAxisField) +
         number(pdef.lat0, kAxisField) + number(pdef.dx, kAxisField) +
         number(pdef.dy, kAxisField);
}

std::vector<std::string> axis_lines(std::string_view keyword, const DescriptorAxis& axis) {
  // The keyword's leading blank is kept, and the count follows in I7.
  std::string line = std::string(keyword) + fmt_i(axis.count, kCountWidth);
  switch (axis.kind) {
    case AxisKind::Index:
      return {line + std::string(kIndexAxisText)};
    case AxisKind::Linear:
      return {line + "   LINEAR" + number(axis.first, axis.first_field) +
              number(axis.step, axis.step_field)};
    case AxisKind::Levels: {
      // The level values go through FreeFormat. Each of its records becomes its own line after the
      // "LEVELS" line, so the number of lines depends on how many records it produces.
      FreeFormat list;
      for (float level : axis.levels) list.real(level);
      std::vector<std::string> lines{line + "   LEVELS"};
      for (auto& record : list.records()) lines.push_back(std::move(record));
      return lines;
    }
  }
  // Fallback for an unknown kind: the keyword and count only.
  return {line};
}

std::string tdef_line(std::int32_t count) {
  return " TDEF" + fmt_i(count, kCountWidth) + std::string(kTdefText);
}

std::string vectorpairs_line() { return fixed_line(" VECTORPAIRS   u10,v10  uu,vv"); }

std::string vars_line(std::int32_t count) { return " VARS" + fmt_i(count, kVarsWidth); }

std::string variable_line(const VariableLine& variable) {
  std::string name = variable.name;
  // Pads short names to four columns so the level counts line up. Longer names were already
  // refused by variables_fault.
  if (name.size() < static_cast<std::size_t>(kNameWidth)) name.resize(kNameWidth, ' ');
  return fixed_line(" " + name + fmt_i(variable.levels, kCountWidth) + std::string(kUnitsText) +
                    variable.description);
}

std::string endvars_line() { return fixed_line(" ENDVARS"); }

std::vector<std::string> descriptor_lines(const DescriptorContent& content) {
  std::vector<std::string> lines;
  auto add = [&lines](std::vector<std::string> more) {
    for (auto& line : more) lines.push_back(std::move(line));
  };
  lines.push_back(descriptor_blank_line());
  lines.push_back(dset_line(content.data_file));
  lines.push_back(title_line(content.title));
  lines.push_back(options_line());
  lines.push_back(undef_line());
  lines.push_back(descriptor_blank_line());
  // The PDEF line appears only when the content holds a projection; otherwise XDEF follows the
  // blank line directly.
  if (content.pdef) lines.push_back(pdef_line(*content.pdef));
  add(axis_lines(" XDEF", content.x));
  add(axis_lines(" YDEF", content.y));
  add(axis_lines(" ZDEF", content.z));
  lines.push_back(tdef_line(content.tdef_count));
  lines.push_back(descriptor_blank_line());
  if (content.vector_pairs) lines.push_back(vectorpairs_line());
  // The count comes from the vector's size, the same value variables_fault checked against
  // kLargestVars.
  lines.push_back(vars_line(static_cast<std::int32_t>(content.variables.size())));
  for (const auto& variable : content.variables) lines.push_back(variable_line(variable));
  lines.push_back(endvars_line());
  lines.push_back(descriptor_blank_line());
  return lines;
}

std::string descriptor_fault(const DescriptorContent& content) {
  // The PDEF is checked first, then the axes in x, y, z order, so the reported fault is the
  // earliest one in line order.
  if (content.pdef)
    if (auto f = pdef_fault(*content.pdef); !f.empty()) return f;
  if (auto f = axis_fault(" XDEF", content.x); !f.empty()) return f;
  if (auto f = axis_fault(" YDEF", content.y); !f.empty()) return f;
  if (auto f = axis_fault(" ZDEF", content.z); !f.empty()) return f;
  if (auto f = count_fault("TDEF count", content.tdef_count, kLargestCount); !f.empty())
    return f;
  return variables_fault(content);
}

// An empty fault means every check passed. Otherwise fail_run receives a message naming the file.
void check_descriptor(const DescriptorContent& content, std::string_view file_name) {
  const std::string fault = descriptor_fault(content);
  if (fault.empty()) return;
  fail_run("tevanor: cannot write descriptor \"" + std::string(file_name) + "\": " + fault);
}

void write_descriptor(OutputFile& file, const DescriptorContent& content) {
  // Validation runs before the first write_line, so no line of a refused descriptor reaches the
  // file.
  check_descriptor(content, file.name());
  for (const auto& line : descriptor_lines(content)) file.write_line(line);
}

}  // namespace tevanor
