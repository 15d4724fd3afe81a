// The swath product: one fixed earth latitude-longitude grid, the swath
// grid, onto which every frame interpolates sea-level pressure,
// precipitation and the earth-relative 10 m wind wherever the moving
// domain covers it; the rest stays undefined. Four records a frame are
// appended to "swath_std.dat" (p0, prc, u10, v10), described by
// "swath_std.ctl".
//
// Swath grid: nx_sw x ny_sw points at spacings DX, DY (degrees), centred on
// CEN_LON, CEN_LAT; nx_sw = odd grid size of box_width_d1 / DX, ny_sw = odd
// grid size of nx_sw * aspect_ratio. It depends only on the settings and
// the domain attributes, so every frame of a run shares it.
//
// Domain box grid: the part of the swath grid's lattice that spans the
// domain's earth extent (the smallest and largest xx of its west and east
// columns, yy of its south and north rows); box point (i, j) is swath point
// (i + i_shift, j + j_shift). Each box point inside the A-grid's
// interpolation window (margin 1) is interpolated from the A-grid.
#pragma once

#include <cstdint>
#include <string>  // agrid_fields.hpp uses std::string

#include "agrid_fields.hpp"
#include "array.hpp"
#include "descriptor.hpp"
#include "grid_geometry.hpp"
#include "output_file.hpp"
#include "output_file_set.hpp"
#include "run_settings.hpp"

namespace tevanor {

inline constexpr int kSwathRecordCount = 4;

// Storage of the product, kept across the frames of a run and resized when
// the sizes change; after a frame it holds that frame's grids and fields.
struct SwathState {
  // The swath grid and its four fields.
  std::int32_t nx_sw = 0, ny_sw = 0;
  Field2 p0, prc, u10, v10;
  // The domain box and its grid on the swath lattice.
  float west = 0.0f, east = 0.0f, south = 0.0f, north = 0.0f;
  std::int32_t nx_box = 0, ny_box = 0;
  float lon0 = 0.0f, lat0 = 0.0f;
  Field2 box_lon, box_lat, box_rlon, box_rlat;
  std::int64_t i_shift = 0, j_shift = 0;
};

// The product's two files of the output file set.
struct SwathProductFiles {
  OutputFile& data;        // "swath_std.dat"
  OutputFile& descriptor;  // "swath_std.ctl"
};
SwathProductFiles swath_product_files(OutputFileSet& set);

// The descriptor of every frame, for a swath grid of nx_sw x ny_sw points.
DescriptorContent swath_descriptor(const RunConfig& config, const DomainAttributes& domain,
                                   std::int32_t nx_sw, std::int32_t ny_sw);

// One frame of the product: fills geometry.u10e and v10e (the
// earth-relative 10 m wind over the A-grid), appends the four records,
// rewrites the descriptor, and closes the descriptor, then the data file.
// Reads p0, prc, u10, v10 of the field set and rlon, rlat, xx, yy, cosa,
// sina of the geometry. A spacing or size the settings make invalid ends
// the run with a diagnostic (exit status 127) before anything is written;
// the run's settings checks refuse those before the first frame. A frame
// whose earth coordinates give no box on the swath grid (not finite, or
// too far apart) writes its four records as the undefined value, with a
// warning on the error stream.
void write_swath_product(const RunConfig& config, const GridSizes& sizes,
                         const DomainAttributes& domain, const AGridFields& fields,
                         GridGeometry& geometry, SwathState& state, SwathProductFiles files);

}  // namespace tevanor
