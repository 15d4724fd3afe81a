// driver/storm/ holds the storm diagnostics of a frame: the centre search
// (storm_centre), the intensity and structure analysis (storm_structure)
// with the samples along the rays of its polar grid (polar_rays), the
// track and ATCF records (storm_records), and this fix they share.
//
// The storm fix: where the tropical cyclone is in the current frame and how
// strong and how large it is.
//
// The centre search (search_storm_centre) sets the position, the minimum
// pressure, the search radius and pass count and the window part of
// well_defined; the structure analysis (analyse_storm_structure) adds the
// maximum wind, the radii and the outermost closed isobar and completes
// well_defined. The run keeps one StormFix for all frames: search_radius and
// pass_count start at 0 and are changed only by a search after the initial
// time; every other member is set anew in each frame.
#pragma once

#include <array>
#include <cstdint>

namespace tevanor {

// Wind thresholds of the wind radii and of the ATCF records, kt.
inline constexpr std::array<std::int32_t, 3> kWindThresholdsKt = {34, 50, 64};

// Quarters of the wind radii, in the order the ATCF records list them.
enum Quarter : int { kQuarterNE = 0, kQuarterSE = 1, kQuarterSW = 2, kQuarterNW = 3 };
inline constexpr int kQuarterCount = 4;

// Knots per metre per second: the maximum wind in kt is
// nint(vmax * kKnotsPerMs), in single precision.
inline constexpr float kKnotsPerMs = 1.9438445f;

// Pressure of the outermost closed isobar when none is found, mb.
inline constexpr std::int32_t kDefaultPoci = 1050;

struct StormFix {
  // Centre search.
  std::int32_t storm_i = 0;  // A-grid column of the centre
  std::int32_t storm_j = 0;  // A-grid row of the centre
  float storm_lon = 0.0f;    // degrees east
  float storm_lat = 0.0f;    // degrees north
  float pmin = 0.0f;         // minimum sea-level pressure near the centre, mb
  float search_radius = 0.0f;  // degrees; radius whose result was kept
  std::int32_t pass_count = 0;  // centroid passes that moved the centre
  // The centre lies well inside the usable window and the vortex has a
  // mean tangential wind of at least 4 m/s.
  bool well_defined = false;

  // Structure analysis.
  float vmax = 0.0f;  // maximum 10 m wind speed near the centre, m/s
  float rmw = 0.0f;   // radius of maximum 10 m wind, km (0 at the search edge)
  float rvt = 0.0f;   // radius of the peak mean tangential wind, km
  std::int32_t vmax_kt = 0;  // nint(vmax in kt)
  std::int32_t pmin_mb = 0;  // nint(pmin)
  std::int32_t rmw_nm = 0;   // nint(rmw in nautical miles)
  // Radius in nautical miles of 34, 50 and 64 kt winds (first index, the
  // order of kWindThresholdsKt) in each quarter (second index, Quarter).
  std::array<std::array<std::int32_t, kQuarterCount>, kWindThresholdsKt.size()> wind_radii{};
  std::int32_t poci = kDefaultPoci;  // pressure of the outermost closed isobar, mb
  std::int32_t roci = 0;             // its radius, nautical miles
};

}  // namespace tevanor
