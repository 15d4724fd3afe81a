// Conversion of staggered E-grid fields to the unstaggered A-grid.
//
// Every stored E-grid row holds half of the points; mass points and wind
// points sit in alternating columns from row to row. Known points are
// copied onto the A-grid, the points between them become means of their
// known neighbours, and edge and corner points are means of two neighbours
// or linear extrapolations. Winds stay grid-relative.
//
//   e2a_grid_scalar   mass-point fields
//   e2a_grid_vector   wind-point fields (3-D winds, 10 m wind at the
//                     initial time)
//   e2a_debug_vector  the 10 m wind after the initial time: the mass-point
//                     placement with the first stored value of every odd
//                     row ignored and column 1 extrapolated
//
// Arguments: the A-grid destination a (nx * ny * levels values, x fastest,
// then y, then level), nx, ny, levels; the E-grid source s (nxe * nye *
// levels values, x fastest), nxe, nye; and a second level count that is not
// used. Each level is converted on its own; every destination value of
// every level is written.
//
// The rules need nx = 2 * nxe - 1, nye = ny, ny odd, nxe >= 3 and ny >= 5,
// and spans holding the sizes given. For any other shape the routines write
// nothing and return false.
#pragma once

#include <cstdint>
#include <span>

namespace tevanor {

// True when the conversions can handle an E-grid of nxe x nye values per
// level onto an A-grid of nx x ny points.
bool e2a_shape_ok(std::int32_t nx, std::int32_t ny, std::int32_t nxe, std::int32_t nye);

[[nodiscard]] bool e2a_grid_scalar(std::span<float> a, std::int32_t nx, std::int32_t ny,
                                   std::int32_t levels, std::span<const float> s,
                                   std::int32_t nxe, std::int32_t nye, std::int32_t levels_again);

[[nodiscard]] bool e2a_grid_vector(std::span<float> a, std::int32_t nx, std::int32_t ny,
                                   std::int32_t levels, std::span<const float> s,
                                   std::int32_t nxe, std::int32_t nye, std::int32_t levels_again);

[[nodiscard]] bool e2a_debug_vector(std::span<float> a, std::int32_t nx, std::int32_t ny,
                                    std::int32_t levels, std::span<const float> s,
                                    std::int32_t nxe, std::int32_t nye, std::int32_t levels_again);

}  // namespace tevanor
