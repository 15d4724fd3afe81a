// Storm intensity and structure about the fix of the centre search: the
// maximum 10 m wind and its radius, the peak azimuthal-mean tangential wind
// (which completes well_defined), the 34, 50 and 64 kt wind radii in four
// quarters, and the outermost closed isobar.
//
// The analysis samples sea-level pressure and the 10 m wind on a polar grid
// about the centre: 360 azimuths (counter-clockwise from earth east) by
// rings one nautical mile apart, as many as fit inside the usable window,
// at most 900.
#pragma once

#include "agrid_fields.hpp"
#include "grid_geometry.hpp"
#include "storm_fix.hpp"

namespace tevanor {

// Reads storm_i, storm_j, pmin and well_defined of the fix, which must lie
// in the usable window (as locate_storm_centre leaves it); sets vmax,
// vmax_kt, pmin_mb, rmw, rmw_nm, rvt, wind_radii, poci and roci, and clears
// well_defined when the peak mean tangential wind is below 4 m/s.
void analyse_storm_structure(const GridSizes& sizes, const DomainAttributes& domain,
                             const FrameScalars& frame, const AGridFields& fields,
                             const GridGeometry& geometry, StormFix& fix);

}  // namespace tevanor
