// Horizontal axes of the level products' descriptors, and the odd grid size
// rule of the standard latlon grids.
//
// A level product writes its records on its product grid (the A-grid, or
// the threefold refined grid) and describes them twice:
//   rotated   XDEF nx from (1 - nx) * 0.5 * dx, YDEF ny likewise: the grid
//             centred on rotated longitude and latitude 0;
//   standard  PDEF of the product grid ("ETA.U" about CEN_LON, CEN_LAT),
//             and the declared standard grid GrADS resamples onto:
//             nx_std = nx, ny_std = odd grid size of nx_std * aspect_ratio,
//             first values CEN_LON + (1 - nx_std) * 0.5 * dx and
//             CEN_LAT + (1 - ny_std) * 0.5 * dy.
// Arithmetic is in single precision, integers converted before they are
// multiplied.
#pragma once

#include <cstdint>
#include <optional>

#include "descriptor.hpp"
#include "fixed_format.hpp"

namespace tevanor {

// n = 2 * (nint(x) div 2) + 1, div truncating toward zero: an even nearest
// integer gives the next odd one (33.5 -> 35, 34.4 -> 35, 35.2 -> 35,
// 36.0 -> 37). A value that is not finite or whose nearest integer lies
// outside the 32-bit range ends the run with a diagnostic (exit status 127).
std::int32_t odd_grid_size(float x);

// Size and spacings (rotated degrees) of the grid a product's records hold.
struct ProductGrid {
  std::int32_t nx = 0, ny = 0;
  float dx = 0.0f, dy = 0.0f;
};

struct HorizontalAxes {
  DescriptorAxis x, y;
  std::optional<PdefSpec> pdef;
};

HorizontalAxes rotated_axes(const ProductGrid& grid);
HorizontalAxes standard_axes(const ProductGrid& grid, float cen_lon, float cen_lat,
                             float aspect_ratio);

}  // namespace tevanor
