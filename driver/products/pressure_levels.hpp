// Vertical interpolation of ten A-grid fields from the model mid-layers to
// the 39 pressures of the pressure level table, column by column and
// linearly in pressure. Nothing is extrapolated: a target pressure above
// the lowest mid-layer's pressure, or at or below the top mid-layer's, stays
// undefined in all ten fields.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "agrid_fields.hpp"

namespace tevanor {

inline constexpr int kPressureLevelCount = 39;

// hPa, level 1 first: 1000 to 100 every 25, then 75 and 55; strictly
// decreasing.
inline constexpr std::array<float, kPressureLevelCount> kPressureLevels = {
    1000.0f, 975.0f, 950.0f, 925.0f, 900.0f, 875.0f, 850.0f, 825.0f, 800.0f, 775.0f,
    750.0f,  725.0f, 700.0f, 675.0f, 650.0f, 625.0f, 600.0f, 575.0f, 550.0f, 525.0f,
    500.0f,  475.0f, 450.0f, 425.0f, 400.0f, 375.0f, 350.0f, 325.0f, 300.0f, 275.0f,
    250.0f,  225.0f, 200.0f, 175.0f, 150.0f, 125.0f, 100.0f, 75.0f,  55.0f};

// The ten A-grid fields interpolated in pressure (here and by the basic
// product), in write order, and their names.
inline constexpr int kPressureFieldCount = 10;
inline constexpr std::array<std::string_view, kPressureFieldCount> kPressureFieldNames = {
    "uu", "vv", "ww", "tt", "td", "qt", "gh", "qq", "cw", "rh"};
using PressureSources = std::array<const Field3*, kPressureFieldCount>;

// The ten source members of the field set. pp and each of them must have
// the A-grid's shape: one that has not ends the run with a diagnostic
// (exit status 127), "<prefix>field <name> is ...".
PressureSources checked_pressure_sources(std::string_view prefix, const GridSizes& sizes,
                                         const AGridFields& fields);

// The ten pressure-level fields, nx x ny x 39, in the order the pressure
// product writes them. Made per frame by interpolate_to_pressure_levels and
// released by the pressure-level product when it has written them.
struct PressureLevelFields {
  Field3 uu, vv, ww, tt, td, qt, gh, qq, cw, rh;
};

// The ten fields, in write order.
std::array<Field3*, kPressureFieldCount> pressure_level_members(PressureLevelFields& p);

// Fills every field of `out` (resized to nx x ny x 39, every element the
// undefined value first) from the A-grid's pp and the ten source members.
// Mid-layer pressure is taken to decrease with the layer index, as the
// model gives it; a column that does not (or holds a NaN) still ends its
// bracket search within the column. The A-grid field set is not changed.
void interpolate_to_pressure_levels(const GridSizes& sizes, const AGridFields& fields,
                                    PressureLevelFields& out);

// The same, and in the same pass the ten fields into `more_targets`
// (already sized, in the order of the sources) at the pressures
// `more_levels` (a second table, strictly decreasing). Each table is
// bracketed on its own, so every value is the one an interpolation to that
// table alone gives.
void interpolate_to_pressure_levels(const GridSizes& sizes, const AGridFields& fields,
                                    PressureLevelFields& out,
                                    std::span<Field3* const> more_targets,
                                    std::span<const float> more_levels);

}  // namespace tevanor
