/*
 * Checks require_agrid_shape by running it in a child process, so that ending the run can be
 * observed instead of stopping the tests. A field whose three extents equal the A-grid's lets the
 * child return, with nothing on stderr. Any other shape ends the child with exit status 127 and
 * one diagnostic line on stderr.
 */
#include "field_checks.hpp"

#include <gtest/gtest.h>

#include <string>

#include "run_program.hpp"

namespace tevanor {
namespace {

// Only the three extents are set; the other members of GridSizes keep their defaults.
GridSizes agrid(int nx, int ny, int nz) {
  GridSizes sizes;
  sizes.nx = nx;
  sizes.ny = ny;
  sizes.nz = nz;
  return sizes;
}

TEST(FieldChecks, AFieldOfTheAGridsShapePasses) {
  const auto result = test::run_in_child([] {
    require_agrid_shape("tevanor: cannot interpolate to pressure levels: ", "pp",
                        Field3(4, 5, 3), agrid(4, 5, 3));
  });
  EXPECT_EQ(result.exit_status, test::kChildReturned) << test::describe(result);
  EXPECT_EQ(result.err, "");
}

TEST(FieldChecks, AFieldOfAnotherShapeEndsTheRunNamingBothShapes) {
  struct Case { Field3 field; const char* diagnostic; } cases[] = {
      {Field3(4, 5, 2),
       "tevanor: cannot interpolate to pressure levels: field qq is 4 x 5 x 2, the A-grid "
       "4 x 5 x 3\n"},
      {Field3(5, 4, 3),
       "tevanor: cannot interpolate to pressure levels: field qq is 5 x 4 x 3, the A-grid "
       "4 x 5 x 3\n"},
      {Field3(),
       "tevanor: cannot interpolate to pressure levels: field qq is 0 x 0 x 0, the A-grid "
       "4 x 5 x 3\n"},
  };
  for (const auto& c : cases) {
    const auto result = test::run_in_child([&] {
      require_agrid_shape("tevanor: cannot interpolate to pressure levels: ", "qq", c.field,
                          agrid(4, 5, 3));
    });
    // The message is the caller's prefix, then the field name, the field's extents and the grid's
    // extents. A default Field3 reports 0 x 0 x 0.
    EXPECT_EQ(result.exit_status, 127) << test::describe(result);
    EXPECT_EQ(result.err, c.diagnostic);
  }
}

}  // namespace
}  // namespace tevanor
