// GrADS data descriptors: what one descriptor states, the builder of every
// line kind, and the writer of the whole line set.
//
// Line set, in order (PDEF and VECTORPAIRS only when asked for):
//   blank, DSET, TITLE, OPTIONS, UNDEF, blank, [PDEF], XDEF, YDEF, ZDEF
//   (with its level list), TDEF, blank, [VECTORPAIRS], VARS, the variable
//   lines, ENDVARS, blank.
// Fixed lines are texts padded with blanks to 54 characters; lines with
// numbers are composed from fixed-width fields and are not padded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output_file.hpp"

namespace tevanor {

// Width of the fixed lines.
inline constexpr std::size_t kDescriptorLineWidth = 54;

// A fixed-point number field Fw.d.
struct NumberField {
  int width = 11;
  int decimals = 5;
};
inline constexpr NumberField kAxisField{11, 5};

enum class AxisKind {
  Linear,  // "   LINEAR", first value and step in their number fields
  Index,   // "   LINEAR          1          1 " (a single level or model levels)
  Levels,  // "   LEVELS" and the values as free-format records on the next lines
};

struct DescriptorAxis {
  AxisKind kind = AxisKind::Index;
  std::int32_t count = 1;
  float first = 0.0f;
  float step = 0.0f;
  NumberField first_field = kAxisField;
  NumberField step_field = kAxisField;
  std::vector<float> levels;
};

DescriptorAxis linear_axis(std::int32_t count, float first, float step,
                           NumberField first_field = kAxisField,
                           NumberField step_field = kAxisField);
DescriptorAxis index_axis(std::int32_t count);
DescriptorAxis levels_axis(std::span<const float> levels);

// The PDEF line: the product grid's size, and the rotated grid's centre and
// spacings (degrees).
struct PdefSpec {
  std::int32_t nx = 0, ny = 0;
  float lon0 = 0.0f, lat0 = 0.0f, dx = 0.0f, dy = 0.0f;
};

// One variable line: a name of at most 4 characters, the level count (0 for
// a two-dimensional field) and the description that starts in column 21.
struct VariableLine {
  std::string name;
  std::int32_t levels = 0;
  std::string description;
};

struct DescriptorContent {
  std::string data_file;
  std::string title;
  std::optional<PdefSpec> pdef;
  DescriptorAxis x, y, z;
  std::int32_t tdef_count = 1;
  bool vector_pairs = false;
  std::vector<VariableLine> variables;  // in record order
};

// Line builders.
std::string descriptor_blank_line();
std::string dset_line(std::string_view data_file);
std::string title_line(std::string_view title);
std::string options_line();
std::string undef_line();
std::string pdef_line(const PdefSpec& pdef);
// keyword is " XDEF", " YDEF" or " ZDEF"; a LEVELS axis gives its list lines
// after the keyword line.
std::vector<std::string> axis_lines(std::string_view keyword, const DescriptorAxis& axis);
std::string tdef_line(std::int32_t count);
std::string vectorpairs_line();
std::string vars_line(std::int32_t count);
std::string variable_line(const VariableLine& variable);
std::string endvars_line();

// The whole line set of a descriptor.
std::vector<std::string> descriptor_lines(const DescriptorContent& content);

// Why the content would give a descriptor that GrADS cannot use (a count
// that is not positive or does not fit its field, a spacing that is not
// positive and finite, a value too wide for its field, a variable with more
// levels than the z axis); empty when it is sound.
std::string descriptor_fault(const DescriptorContent& content);

// Ends the run with a diagnostic naming the descriptor file (exit status
// 127) when descriptor_fault finds a fault. A product calls it for each of
// its descriptors before it appends the frame's records, so that nothing is
// written for a frame it cannot describe.
void check_descriptor(const DescriptorContent& content, std::string_view file_name);

// Checks the content, then writes the line set from the first line of the
// file, so that the file afterwards holds exactly these lines.
void write_descriptor(OutputFile& file, const DescriptorContent& content);

}  // namespace tevanor
