// The CFAD product: a frequency-by-altitude distribution of the model's
// vertical velocity over the whole A-grid.
//
// Per frame, for every model mid-layer, the points of the nx x ny A-grid
// are counted in 81 bins of 0.5 m/s centred on -20, -19.5, ..., 20 m/s
// (bin b, -40..40, is centred on b * 0.5 m/s; velocities beyond the end
// bins are counted in the end bin on their side), and the counts are
// turned into percentages of all nx * ny points. The table, 81 bins
// fastest and then the levels 1..nz, is appended to "cfads_demo.dat" as one
// record; "cfads_demo.ctl" is rewritten to describe it (x: the bin's centre
// velocity, y: the model level, one z level, one variable wwfr), and both
// files are closed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "agrid_fields.hpp"
#include "array.hpp"
#include "descriptor.hpp"
#include "output_file.hpp"
#include "run_settings.hpp"

namespace tevanor {

inline constexpr std::string_view kCfadDataFile = "cfads_demo.dat";

// Bins of the table: -kCfadHalfBins..kCfadHalfBins.
inline constexpr int kCfadHalfBins = 40;
inline constexpr int kCfadBins = 2 * kCfadHalfBins + 1;

// The two files of the product.
struct CfadProductFiles {
  OutputFile& data;        // "cfads_demo.dat", appended records
  OutputFile& descriptor;  // "cfads_demo.ctl"
};

// The bin (-40..40) of a vertical velocity in m/s: nint(w / 0.5), clamped
// to the end bins, whatever the magnitude (infinities included). A NaN is
// no velocity and has no bin.
std::optional<int> cfad_bin(float w);

// The table of percentages: kCfadBins x nz, entry (b + 41, k) for bin b of
// level k. Every point of each level is counted; a NaN velocity is left
// out (its level's percentages then add up to less than 100). `ww` must
// hold at least one point per level.
Field2 cfad_table(const Field3& ww);

// What "cfads_demo.ctl" states for nz model levels and tdef_count times.
DescriptorContent cfad_descriptor(std::int32_t nz, std::int32_t tdef_count);

// One frame of the product: the table of the A-grid's ww, its record, the
// descriptor, then the descriptor and the data file are closed. A grid
// that cannot be counted (no points, ww of another shape) or a descriptor
// that would be broken (a tdef_count below 1, for instance) ends the run
// with a diagnostic (exit status 127) before anything is written.
void write_cfad_product(const RunConfig& config, const GridSizes& sizes,
                        const AGridFields& fields, CfadProductFiles files);

}  // namespace tevanor
