// The undefined value, the one definition for the whole program: the
// driver marks with it every value it cannot compute (fields a frame does
// not derive, points off the sea or outside a domain), interpolated arrays
// start filled with it, the interpolations and the threefold refinement
// carry it through, and every descriptor declares it on its UNDEF line. It
// lives here, below the driver, so that the GrADS files and the driver
// share it.
#pragma once

namespace tevanor {

inline constexpr float kUndefinedValue = 1.0e25f;

}  // namespace tevanor
