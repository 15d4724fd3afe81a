// Linear interpolation in pressure of A-grid fields from the model
// mid-layers to a table of target pressures, column by column. Nothing is
// extrapolated: a target pressure above the lowest mid-layer's pressure, or
// at or below the top mid-layer's, leaves the target element as it was.
#pragma once

#include <span>

#include "array.hpp"

namespace tevanor {

// Interpolates every source field (nx x ny x nz, on the mid-layers) into the
// target field of the same index (nx x ny x levels.size(), already sized and
// filled with the undefined value) at each target pressure of `levels`
// (level 1 first, strictly decreasing). pp holds the mid-layer pressures,
// taken to decrease with the layer index; a column that does not (or holds
// a NaN) still ends its bracket search within the column, and a NaN weight
// leaves the point's level undefined. With nz < 2 nothing is written.
// sources and targets have the same length.
void interpolate_in_pressure(int nx, int ny, int nz, const Field3& pp,
                             std::span<const float> levels,
                             std::span<const Field3* const> sources,
                             std::span<Field3* const> targets);

}  // namespace tevanor
