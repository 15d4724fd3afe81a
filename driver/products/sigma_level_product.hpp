// The sigma-level product: per frame the surface field stack and eleven
// fields on the model mid-layers, as the A-grid field set holds them (or
// refined threefold when refine_levels is on), appended to "sigma_lev.dat";
// "sigma_rot.ctl" describes it on the rotated grid, "sigma_std.ctl" as a
// standard latlon grid GrADS resamples to through its PDEF line.
//
// Records of a frame: xx yy zs sm z0m z0t uf prc cwh qqh ps p0 tw qw ts qs
// sst ssq t10 q10 u10 v10, then uu vv ww tt td qt gh pp qq cw rh, nz levels
// each, level 1 first (22 + 11 nz records).
#pragma once

#include "agrid_fields.hpp"
#include "grid_geometry.hpp"
#include "level_product.hpp"
#include "run_settings.hpp"

namespace tevanor {

// Appends the frame's records to files.data, rewrites both descriptors and
// closes the three files. Changes nothing in the field set. When set,
// qt_ready is called before a record of qt is made (the frame may still be
// deriving it).
void write_sigma_level_product(const RunConfig& config, const GridSizes& sizes,
                               const DomainAttributes& domain, const AGridFields& fields,
                               const GridGeometry& geometry, LevelProductFiles files,
                               const std::function<void()>& qt_ready = {});

// Records of one frame of the data file: the surface field stack and
// `levels` planes of each level field (nz levels).
std::int64_t sigma_level_frame_records(std::int32_t levels);

}  // namespace tevanor
