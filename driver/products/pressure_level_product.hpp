// The pressure-level product: per frame the surface field stack and the ten
// pressure-level fields on the 39 levels of the pressure level table (on the
// A-grid or, with refine_levels, refined threefold), appended to
// "press_lev.dat" (22 + 10 * 39 = 412 records); "press_rot.ctl" and
// "press_std.ctl" describe it on the rotated and on the standard grid.
#pragma once

#include <functional>

#include "agrid_fields.hpp"
#include "grid_geometry.hpp"
#include "level_product.hpp"
#include "pressure_levels.hpp"
#include "run_settings.hpp"

namespace tevanor {

// Called on the writing thread with the number of pressure-level fields
// released so far.
using FieldsReleased = std::function<void(int count)>;

// Appends the frame's records, rewrites both descriptors, closes the three
// files, and releases the pressure-level fields (the next frame makes its
// own), each as soon as its records are written (the temperature once the
// dew point's are too, whose refined records it clamps), calling
// `released` (when given) after each release. Changes nothing in the
// A-grid field set.
void write_pressure_level_product(const RunConfig& config, const GridSizes& sizes,
                                  const DomainAttributes& domain, const AGridFields& fields,
                                  const GridGeometry& geometry, PressureLevelFields& levels,
                                  LevelProductFiles files, const FieldsReleased& released = {});

// Records of one frame of the data file: the surface field stack and
// `levels` planes of each level field (the 39 pressure levels).
std::int64_t pressure_level_frame_records(std::int32_t levels);

}  // namespace tevanor
