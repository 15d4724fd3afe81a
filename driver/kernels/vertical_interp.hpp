// Linear interpolation of A-grid fields from the model mid-layers to a table
// of target levels, column by column: in pressure (which decreases with the
// layer index) or in height (which increases with it). Nothing is
// extrapolated: a target below the lowest mid-layer, or at or above the top
// mid-layer, gets the undefined value.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "array.hpp"

namespace tevanor {

// Interpolates every source field (nx x ny x nz, on the mid-layers) into the
// target field of the same index (nx x ny x levels.size(), already sized;
// every element is written) at each target pressure of `levels` (level 1
// first, strictly decreasing). pp holds the mid-layer pressures, taken to
// decrease with the layer index; a column that does not (or holds a NaN)
// still ends its bracket search within the column, and a NaN weight leaves
// the point's level undefined. With nz < 2 every target is undefined.
// sources and targets have the same length.
void interpolate_in_pressure(int nx, int ny, int nz, const Field3& pp,
                             std::span<const float> levels,
                             std::span<const Field3* const> sources,
                             std::span<Field3* const> targets);

// One table of target levels (level 1 first, in the coordinate's order)
// and its targets, in the order of the sources (each nx x ny x
// levels.size(), already sized).
struct LevelTargets {
  std::span<const float> levels;
  std::span<Field3* const> targets;
};

// interpolate_in_pressure for several tables at once: a row's source
// columns are read for every table while they are at hand. Each table is
// bracketed on its own, so every value is the one a call for that table
// alone gives.
void interpolate_in_pressure(int nx, int ny, int nz, const Field3& pp,
                             std::span<const LevelTargets> tables,
                             std::span<const Field3* const> sources);

// The same in height: gh holds the mid-layer heights, taken to increase with
// the layer index, and `levels` strictly increases. For columns that do
// increase the results are those of the search without the column bound.
void interpolate_in_height(int nx, int ny, int nz, const Field3& gh,
                           std::span<const float> levels,
                           std::span<const Field3* const> sources,
                           std::span<Field3* const> targets);

// Called on the calling thread before target `index` (from 0) is written;
// it gives the target its shape (nx x ny x levels.size()).
using TargetStart = std::function<void(std::size_t index)>;

// interpolate_in_height one target after another, for a caller that makes
// each target only when it is about to be written: the brackets of the
// whole grid first (two values per point and level, held until the call
// returns), then each target whole, in the order of the sources, after
// start(index). The values are those of interpolate_in_height.
void interpolate_in_height_in_turn(int nx, int ny, int nz, const Field3& gh,
                                   std::span<const float> levels,
                                   std::span<const Field3* const> sources,
                                   std::span<Field3* const> targets, const TargetStart& start);

}  // namespace tevanor
