// Storm cylinder: the frame sampled on a storm-centred polar grid of
// n_r + 1 rings (ring 0 is the centre, ring r lies r * dr_m metres out) by
// n_az + 1 azimuths (azimuth 0 repeats azimuth n_az), at the 39 heights of
// the height level table, plus one plane per member of the surface field
// stack. Winds become radial (outward positive) and tangential
// (counter-clockwise positive) components about the centre; a vertical
// mass flux is added.
//
// Point (a, r) of a level lies r * dr_m metres from the level's centre in
// the earth-relative direction 1.5 pi - a * dtheta (counter-clockwise from
// east): azimuths 0 and n_az point south, n_az / 4 west, n_az / 2 north,
// 3 n_az / 4 east. Values are bilinear in the four A-grid points about the
// sample point; a point whose four points are not all inside the usable
// window is outside: it stays undefined from that height up, and the run
// remembers the lowest height level at which that happened.
//
// With track_tilt on, the centre of each height follows the vortex: the
// centroid of positive vorticity within 1.5 degrees of the centre last
// chosen lower down, moved at most 20 grid rows' worth per metre of height
// (in the row spacing dy_m) from it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "agrid_fields.hpp"
#include "grid_geometry.hpp"
#include "height_fields.hpp"
#include "run_settings.hpp"
#include "storm_fix.hpp"

namespace tevanor {

inline constexpr int kCylinderSurfacePlanes = 22;
inline constexpr int kCylinderLevelFields = 13;

// Run-wide: set the first time a sample point of any frame lies outside the
// usable window; level is then the lowest height level index (1..39) at
// which that happened in the run. Never reset between frames; the end of
// the run reports it.
struct CylinderExit {
  bool flag = false;
  std::int32_t level = 0;
};

// The cylinder's size for the frame's settings.
struct CylinderDimensions {
  float cyl_dr = 0.0f;      // ring spacing, km (0 replaced by nint(DY * 100))
  std::int32_t n_r = 0;     // rings 1..n_r around ring 0
  std::int32_t n_az = 0;    // azimuths 1..n_az (0 repeats n_az)
  float dr_m = 0.0f;        // ring spacing, metres
  float dtheta = 0.0f;      // azimuth spacing, radians
};

// n_az chosen from the ring count when cyl_dazimuth is not positive: about
// n_r * pi azimuths, rounded down to 10^e times an entry of the table
// 9 12 15 18 24 30 36 48 60 72 90 (at least 9).
std::int32_t automatic_azimuth_count(std::int32_t n_r);

// The automatic ring spacing, in km, that a cyl_dr of 0 asks for: DY
// (degrees) * 100 km, rounded to a whole km (0 for a DY below 0.005).
float automatic_ring_spacing(float dy);

// The dimensions from cyl_radius, cyl_dr, cyl_dazimuth and DY. Settings
// that give no usable cylinder (a ring spacing that is not positive or not
// finite, a negative ring count, no azimuth, or counts too large for a
// descriptor or a record) end the run with a diagnostic (exit status 127).
CylinderDimensions cylinder_dimensions(const RunSettings& settings, float dy);

// The frame's cylinder. Arrays are indexed (a + 1, r + 1, plane or level):
// azimuth fastest, then ring. Storage persists from frame to frame and is
// resized when the dimensions change.
struct CylinderSample {
  CylinderDimensions dims;
  // Level centres: A-grid column and row about which level k (1..39) is
  // sampled; index 0 serves the surface planes (the storm fix).
  std::array<std::int32_t, kHeightLevelCount + 1> ic{}, jc{};
  // Surface planes, in surface field stack order; planes 21 and 22 hold the
  // 10 m radial and tangential winds.
  Field3 surface;
  // Level fields, in the order the data file holds them.
  Field3 pp, qq, cw, tt, td, qt, uu, vv, ww, ux, vx, mw, rh;
  // The dimensions and arrays are the frame's (prepare_storm_cylinder).
  bool prepared = false;
};

// One level field of the cylinder: its name, its member, the height field
// of the same name it samples (none for mw, the vertical mass flux made
// from pp, qq, tt and ww), and whether it is a scalar, sampled as it is and
// valued at ring 0 by the level's centre (all but the radial and
// tangential winds uu, vv and mw, which stay undefined there).
struct CylinderLevelField {
  std::string_view name;
  Field3 CylinderSample::*sample;
  Field3 HeightFields::*height;
  bool scalar;
};

// The 13 level fields, in the order the data file holds them.
inline constexpr std::array<CylinderLevelField, kCylinderLevelFields> kCylinderLevelTable = {{
    {"pp", &CylinderSample::pp, &HeightFields::pp, true},
    {"qq", &CylinderSample::qq, &HeightFields::qq, true},
    {"cw", &CylinderSample::cw, &HeightFields::cw, true},
    {"tt", &CylinderSample::tt, &HeightFields::tt, true},
    {"td", &CylinderSample::td, &HeightFields::td, true},
    {"qt", &CylinderSample::qt, &HeightFields::qt, true},
    {"uu", &CylinderSample::uu, &HeightFields::uu, false},
    {"vv", &CylinderSample::vv, &HeightFields::vv, false},
    {"ww", &CylinderSample::ww, &HeightFields::ww, true},
    {"ux", &CylinderSample::ux, &HeightFields::ux, true},
    {"vx", &CylinderSample::vx, &HeightFields::vx, true},
    {"mw", &CylinderSample::mw, nullptr, false},
    {"rh", &CylinderSample::rh, &HeightFields::rh, true},
}};

// The level fields in record order.
std::array<const Field3*, kCylinderLevelFields> cylinder_level_fields(const CylinderSample& c);

// The frame's dimensions and arrays (every value undefined), made ahead of
// sample_storm_cylinder, which then leaves them as they are.
void prepare_storm_cylinder(const RunConfig& config, const DomainAttributes& domain,
                            const StormFix& fix, CylinderSample& cylinder);

// Samples the frame on the cylinder about the storm fix: dimensions, level
// centres (tilt tracking with track_tilt), surface planes and level fields;
// updates `exit_state` when a point lies outside the usable window. Reads the
// settings, the A-grid members of the surface field stack, u10 and v10, the
// geometry (xx, yy, cosa, sina, dx_m, dy_m) and the twelve height fields,
// and changes none of them. Inputs that do not fit the A-grid, a fix
// outside it or a grid without a usable window end the run with a
// diagnostic (exit status 127).
void sample_storm_cylinder(const RunConfig& config, const GridSizes& sizes,
                           const DomainAttributes& domain, const StormFix& fix,
                           const GridGeometry& geometry, const AGridFields& fields,
                           const HeightFields& heights, CylinderSample& cylinder,
                           CylinderExit& exit_state);

}  // namespace tevanor
