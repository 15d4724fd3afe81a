// The undefined value of every gridded product: interpolated arrays start
// filled with it, the interpolations and the threefold refinement carry it
// through, and every descriptor declares it on its UNDEF line.
#pragma once

namespace tevanor {

inline constexpr float kUndefinedValue = 1.0e25f;

}  // namespace tevanor
