// The earth-relative 10 m wind over the A-grid, kept in the geometry's
// u10e and v10e: from the grid-relative (u10, v10),
//   u10e = cosa * u10 - sina * v10,  v10e = cosa * v10 + sina * u10
// at every point, with no test of the values. The swath product and the
// basic product both write it, with the same result.
#pragma once

#include <string>  // agrid_fields.hpp uses std::string

#include "agrid_fields.hpp"
#include "grid_geometry.hpp"

namespace tevanor {

// Sizes u10e and v10e like u10 when they differ, then fills them.
void fill_earth_relative_wind10(const AGridFields& fields, GridGeometry& geometry);

}  // namespace tevanor
