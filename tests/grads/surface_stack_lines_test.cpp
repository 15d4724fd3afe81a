/*
 * Checks the surface stack's descriptor lines by rendering each VariableLine to text and comparing
 * it with a shared expected table. The rotated wording with accumulated precipitation matches the
 * table exactly. The standard wording with a precipitation rate differs in three entries. The
 * optional third argument inserts two 2-m planes after entry 17, and set_description rewrites a
 * single entry's text by variable name.
 */
#include "surface_stack_lines.hpp"

#include <gtest/gtest.h>

#include "expected_descriptor_lines.hpp"

using namespace tevanor;

namespace {

// Turns each line into its text so whole vectors compare at once and gtest shows exactly which
// entries differ.
std::vector<std::string> rendered(const std::vector<VariableLine>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(variable_line(line));
  return out;
}

}  // namespace

TEST(SurfaceStackLines, RotatedWordingWithAccumulatedPrecipitation) {
  EXPECT_EQ(rendered(surface_stack_lines(true, StackWording::Rotated)), test::kRotatedSurfaceStackLines);
}

TEST(SurfaceStackLines, StandardWordingAndPrecipitationRate) {
  auto expected = test::kRotatedSurfaceStackLines;
  // Only entries 7, 20 and 21 change between the two wordings; every other rendered line stays
  // identical to the rotated table.
  expected[7] = " prc       0   0    precipitation rate (mm/hr)        ";
  expected[20] = " u10       0   0    10m zonal wind comp (m/s)         ";
  expected[21] = " v10       0   0    10m meridional wind (m/s)         ";
  EXPECT_EQ(rendered(surface_stack_lines(false, StackWording::Standard)), expected);
}

TEST(SurfaceStackLines, TwoMetrePlanesFollowSsq) {
  const auto lines = rendered(surface_stack_lines(true, StackWording::Rotated, true));
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[17], test::kRotatedSurfaceStackLines[17]);
  EXPECT_EQ(lines[18], " t02       0   0    2-m air temperature (K)           ");
  EXPECT_EQ(lines[19], " td2       0   0    2-m dewpoint temperature (K)      ");
  EXPECT_EQ(lines[20], test::kRotatedSurfaceStackLines[18]);
  EXPECT_EQ(lines[23], test::kRotatedSurfaceStackLines[21]);
}

TEST(SurfaceStackLines, ProductWordingReplacesOneLine) {
  auto lines = surface_stack_lines(true, StackWording::Standard);
  // The entry named "ps" is index 10 here; the new text is padded in the rendered line to the same
  // column width as the others.
  set_description(lines, "ps", "surface air   pressure (mb)");
  EXPECT_EQ(variable_line(lines[10]), " ps        0   0    surface air   pressure (mb)       ");
}
