// The height-level product: per frame the surface field stack and ten of
// the height fields on the 39 heights of the height level table (on the
// A-grid or, with refine_levels, refined threefold), appended to
// "height_lev.dat" (22 + 10 * 39 = 412 records); "height_rot.ctl" and
// "height_std.ctl" describe it on the rotated and on the standard grid.
//
// Records of a frame: xx yy zs sm z0m z0t uf prc cwh qqh ps p0 tw qw ts qs
// sst ssq t10 q10 u10 v10, then uu vv ww tt td qt pp qq cw rh, 39 levels
// each, 35 m first. The divergence and vorticity are not written here.
#pragma once

#include "agrid_fields.hpp"
#include "grid_geometry.hpp"
#include "height_fields.hpp"
#include "level_product.hpp"
#include "run_settings.hpp"

namespace tevanor {

// Appends the frame's records to files.data, rewrites both descriptors and
// closes the three files. Changes neither the field set nor the height
// fields, which stay for the storm cylinder.
void write_height_level_product(const RunConfig& config, const GridSizes& sizes,
                                const DomainAttributes& domain, const AGridFields& fields,
                                const GridGeometry& geometry, const HeightFields& heights,
                                LevelProductFiles files);

// Records of one frame of the data file: the surface field stack and
// `levels` planes of each level field (the 39 heights).
std::int64_t height_level_frame_records(std::int32_t levels);

}  // namespace tevanor
