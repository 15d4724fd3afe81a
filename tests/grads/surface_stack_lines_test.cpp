#include "surface_stack_lines.hpp"

#include <gtest/gtest.h>

using namespace tevanor;

namespace {

std::vector<std::string> rendered(const std::vector<VariableLine>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(variable_line(line));
  return out;
}

const std::vector<std::string> kRotatedAccumulated = {
    " xx        0   0    Earth longitude (deg)             ",
    " yy        0   0    Earth latitude  (deg)             ",
    " zs        0   0    Earth topography (m)              ",
    " sm        0   0    Sea mask (0/1: land/sea)          ",
    " z0m       0   0    momentum roughness height (m)     ",
    " z0t       0   0    thermal  roughness height (m)     ",
    " uf        0   0    friction velocity  (m/s)          ",
    " prc       0   0    accumulated precipitation (mm)    ",
    " cwh       0   0    column water condensate (mm)      ",
    " qqh       0   0    column precipitable water (mm)    ",
    " ps        0   0    surface air pressure (mb)         ",
    " p0        0   0    mean-sea-level pressure (mb)      ",
    " tw        0   0    sensible heat flux (W/m^2)        ",
    " qw        0   0    latent   heat flux (W/m^2)        ",
    " ts        0   0    surface air temperature (K)       ",
    " qs        0   0    surface specific humidity (kg/kg) ",
    " sst       0   0    sea-surface temperature (K)       ",
    " ssq       0   0    sea-sfc specific humidity (kg/kg) ",
    " t10       0   0    10m air temperature (K)           ",
    " q10       0   0    10m specific humidity (kg/kg)     ",
    " u10       0   0    rotated 10m x-wind (m/s)          ",
    " v10       0   0    rotated 10m y-wind (m/s)          ",
};

}  // namespace

TEST(SurfaceStackLines, RotatedWordingWithAccumulatedPrecipitation) {
  EXPECT_EQ(rendered(surface_stack_lines(true, StackWording::Rotated)), kRotatedAccumulated);
}

TEST(SurfaceStackLines, StandardWordingAndPrecipitationRate) {
  auto expected = kRotatedAccumulated;
  expected[7] = " prc       0   0    precipitation rate (mm/hr)        ";
  expected[20] = " u10       0   0    10m zonal wind comp (m/s)         ";
  expected[21] = " v10       0   0    10m meridional wind (m/s)         ";
  EXPECT_EQ(rendered(surface_stack_lines(false, StackWording::Standard)), expected);
}

TEST(SurfaceStackLines, TwoMetrePlanesFollowSsq) {
  const auto lines = rendered(surface_stack_lines(true, StackWording::Rotated, true));
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[17], kRotatedAccumulated[17]);
  EXPECT_EQ(lines[18], " t02       0   0    2-m air temperature (K)           ");
  EXPECT_EQ(lines[19], " td2       0   0    2-m dewpoint temperature (K)      ");
  EXPECT_EQ(lines[20], kRotatedAccumulated[18]);
  EXPECT_EQ(lines[23], kRotatedAccumulated[21]);
}

TEST(SurfaceStackLines, ProductWordingReplacesOneLine) {
  auto lines = surface_stack_lines(true, StackWording::Standard);
  set_description(lines, "ps", "surface air   pressure (mb)");
  EXPECT_EQ(variable_line(lines[10]), " ps        0   0    surface air   pressure (mb)       ");
}
