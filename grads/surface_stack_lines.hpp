// Variable lines of the surface field stack: the two-dimensional planes
// every level product writes first, one record each, in this order:
//   xx yy zs sm z0m z0t uf prc cwh qqh ps p0 tw qw ts qs sst ssq t10 q10
//   u10 v10
// The basic and surface products insert t02 and td2 after ssq (24 planes).
// The texts are the common ones; a product changes the lines its own
// descriptors word differently.
#pragma once

#include <string_view>
#include <vector>

#include "descriptor.hpp"

namespace tevanor {

inline constexpr int kSurfaceStackPlanes = 22;
inline constexpr int kSurfaceStackPlanesWith2m = 24;

enum class StackWording {
  Rotated,   // grid-relative 10 m wind texts
  Standard,  // earth-relative (zonal and meridional) 10 m wind texts
};

// The stack's lines; the prc line follows accumulate_precip.
std::vector<VariableLine> surface_stack_lines(bool accumulate_precip, StackWording wording,
                                              bool with_2m_planes = false);

// Replaces the description of the named line (which must be present).
void set_description(std::vector<VariableLine>& lines, std::string_view name,
                     std::string_view description);

}  // namespace tevanor
