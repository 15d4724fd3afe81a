// The basic and surface product files: a frame of the standard latlon grid
// (standard_grid.hpp) written out.
//
//   "basic_std.dat"  224 records a frame: the 24-plane surface stack
//                    (xx yy zs sm z0m z0t uf prc cwh qqh ps p0 tw qw ts qs
//                    sst ssq t02 td2 t10 q10 u10 v10), then uu vv ww tt td
//                    qt gh qq cw rh on the 20 basic levels, level by level
//   "basic_std.ctl"  its descriptor
//   "basic_std.txt"  one 102-character grid record a frame, appended
//   "basic_std.msg"  the grid record's column description
//   "bas2d_std.dat"  the same 24 surface planes, 24 records a frame
//   "bas2d_std.ctl"  its descriptor
// The winds u10, v10, uu, vv are earth-relative. A descriptor's axes count
// degrees from the grid's centre (relative) or give the grid's south-west
// corner (absolute): basic_std.ctl is relative when domain_id is not 1 or
// center_on_storm is 1, bas2d_std.ctl when domain_id is not 1.
#pragma once

#include <string>
#include <vector>

#include "agrid_fields.hpp"
#include "basic_fields.hpp"
#include "descriptor.hpp"
#include "output_file.hpp"
#include "output_file_set.hpp"
#include "run_settings.hpp"
#include "standard_grid.hpp"

namespace tevanor {

inline constexpr int kBasicRecordCount = kBasicStackPlanes + kBasicLevelFieldCount * kBasicLevelCount;

// Everything the basic product builds in a frame, from build_basic_fields
// to write_surface_product. The run keeps one and releases its storage
// (release()) once the surface product is written.
struct BasicProductState {
  BasicLevelFields fields;
  BasicSourceGrid source;
  StandardGrid grid;
  StandardGridFields interpolated;

  void release();
};

// The basic product's four files of the output file set.
struct BasicProductFiles {
  OutputFile& data;                // "basic_std.dat"
  OutputFile& descriptor;          // "basic_std.ctl"
  OutputFile& grid_record;         // "basic_std.txt"
  OutputFile& column_description;  // "basic_std.msg"
};
BasicProductFiles basic_product_files(OutputFileSet& set);

// The surface product's two files of the output file set.
struct SurfaceProductFiles {
  OutputFile& data;        // "bas2d_std.dat"
  OutputFile& descriptor;  // "bas2d_std.ctl"
};
SurfaceProductFiles surface_product_files(OutputFileSet& set);

// The descriptors of the two products for the grid.
DescriptorContent basic_descriptor(const RunConfig& config, const StandardGrid& grid);
DescriptorContent surface_descriptor(const RunConfig& config, const StandardGrid& grid);

// The grid record of a frame (102 characters, no line end):
// start_date, forecast hour and minute, domain_id, nxo, nyo, the northern
// and southern latitudes, the western and eastern longitudes, dxo, dyo, DX
// and DY, format (I10,I5,I3,I3,1X,2I5,2F9.4,2F10.4,4F8.4).
std::string basic_grid_record(const RunConfig& config, const DomainAttributes& domain,
                              const FrameScalars& frame, const StandardGrid& grid);

// The 18 lines of "basic_std.msg".
std::vector<std::string> basic_column_description();

// Appends the frame's 224 records, rewrites basic_std.ctl, appends the grid
// record, rewrites basic_std.msg, and closes basic_std.ctl, .dat, .msg and
// .txt in this order. Both descriptors of the frame are checked before the
// first record: a frame they cannot describe ends the run with a
// diagnostic (exit status 127) and leaves the files as they were.
void write_basic_product(const RunConfig& config, const DomainAttributes& domain,
                         const FrameScalars& frame, const StandardGrid& grid,
                         const StandardGridFields& interpolated, BasicProductFiles files);

// Appends the 24 surface planes to bas2d_std.dat, rewrites bas2d_std.ctl
// and closes both. The product's arrays are left as they are (the caller
// releases them).
void write_surface_product(const RunConfig& config, const BasicProductState& state,
                           SurfaceProductFiles files);

}  // namespace tevanor
