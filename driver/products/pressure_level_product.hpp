// The pressure-level product: per frame the surface field stack and the ten
// pressure-level fields on the 39 levels of the pressure level table (on the
// A-grid or, with refine_levels, refined threefold), appended to
// "press_lev.dat" (22 + 10 * 39 = 412 records); "press_rot.ctl" and
// "press_std.ctl" describe it on the rotated and on the standard grid.
#pragma once

#include "agrid_fields.hpp"
#include "grid_geometry.hpp"
#include "level_product.hpp"
#include "pressure_levels.hpp"
#include "run_settings.hpp"

namespace tevanor {

// Appends the frame's records, rewrites both descriptors, closes the three
// files, then releases the pressure-level fields (the next frame makes its
// own). Changes nothing in the A-grid field set.
void write_pressure_level_product(const RunConfig& config, const GridSizes& sizes,
                                  const DomainAttributes& domain, const AGridFields& fields,
                                  const GridGeometry& geometry, PressureLevelFields& levels,
                                  LevelProductFiles files);

// Records of one frame of the data file: the surface field stack and
// `levels` planes of each level field (the 39 pressure levels).
std::int64_t pressure_level_frame_records(std::int32_t levels);

}  // namespace tevanor
