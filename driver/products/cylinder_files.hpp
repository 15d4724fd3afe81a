// The height-cylinder files: per frame the cylinder's 22 surface planes and
// 13 level fields on the 39 heights (22 + 13 * 39 = 529 records of
// (n_az + 1) x (n_r + 1) values, azimuth fastest) appended to
// "height_cyl.dat", which "height_cyl.ctl" describes on azimuth and
// radius axes and "height_cpr.ctl" on a polar projection (ring 0 at
// latitude -90, ring n_r at -80).
//
// Records of a frame: xx yy zs sm z0m z0t uf prc cwh qqh ps p0 tw qw ts qs
// sst ssq t10 q10 u10 (10 m radial wind) v10 (10 m tangential wind), then
// pp qq cw tt td qt uu (radial) vv (tangential) ww ux vx mw rh, 39 levels
// each, 35 m first.
#pragma once

#include <cstdint>
#include <string_view>

#include "descriptor.hpp"
#include "output_file.hpp"
#include "run_settings.hpp"
#include "storm_cylinder.hpp"

namespace tevanor {

// The data file and the two descriptors of the product.
struct CylinderFiles {
  OutputFile& data;
  OutputFile& rectangular;  // "height_cyl.ctl"
  OutputFile& polar;        // "height_cpr.ctl"
};

// Records of one frame of the data file.
inline constexpr std::int64_t kCylinderFrameRecords =
    kCylinderSurfacePlanes + std::int64_t{kCylinderLevelFields} * kHeightLevelCount;

// The two descriptors of every frame for the cylinder's dimensions.
struct CylinderDescriptors {
  DescriptorContent rectangular;  // "height_cyl.ctl"
  DescriptorContent polar;        // "height_cpr.ctl"
};
CylinderDescriptors cylinder_descriptors(const RunConfig& config, const CylinderDimensions& dims);

// Ends the run with a diagnostic naming the descriptor (exit status 127)
// when either would be broken: a count too wide, or a positive step that
// would show as 0 in its number field.
void check_cylinder_descriptors(const CylinderDescriptors& descriptors,
                                std::string_view rectangular_name, std::string_view polar_name);

// Appends the frame's records, rewrites both descriptors and closes the
// three files. Both descriptors are built and checked first, so a frame
// that cannot be described (a step that would show as 0 in its number
// field, a count too wide) ends the run with a diagnostic (exit status
// 127) before anything is written.
void write_cylinder_files(const RunConfig& config, const CylinderSample& cylinder,
                          CylinderFiles files);

}  // namespace tevanor
