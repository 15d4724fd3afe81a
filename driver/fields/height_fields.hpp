// Height fields: ten model fields interpolated from the mid-layers to the
// 39 heights of the height level table, column by column and linearly in
// height, plus the horizontal divergence and the relative vorticity on
// those heights. Nothing is extrapolated: a height below the lowest
// mid-layer or at or above the top one stays undefined in all ten fields.
//
// The height-level product writes ten of the fields; the storm cylinder
// samples all twelve and steers its vortex tilt tracking with vx.
#pragma once

#include <array>
#include <functional>

#include "agrid_fields.hpp"
#include "grid_geometry.hpp"

namespace tevanor {

inline constexpr int kHeightLevelCount = 39;

// Metres above mean sea level, level 1 first; strictly increasing.
inline constexpr std::array<float, kHeightLevelCount> kHeightLevels = {
    35.0f,    100.0f,   200.0f,   400.0f,   600.0f,   800.0f,   1000.0f,  1200.0f,
    1500.0f,  1800.0f,  2100.0f,  2400.0f,  2700.0f,  3000.0f,  3400.0f,  3800.0f,
    4200.0f,  4600.0f,  5000.0f,  5500.0f,  6000.0f,  6500.0f,  7000.0f,  7500.0f,
    8000.0f,  8500.0f,  9000.0f,  9750.0f,  10500.0f, 11250.0f, 12000.0f, 13000.0f,
    14000.0f, 15000.0f, 16000.0f, 17000.0f, 18000.0f, 19000.0f, 20000.0f};

// Twelve nx x ny x 39 arrays on the A-grid, level index = table index.
// Winds grid-relative (m/s); ux = du/dx + dv/dy and vx = dv/dx - du/dy in
// the rotated frame (1/s).
struct HeightFields {
  Field3 uu, vv, ww, tt, td, qt, pp, qq, cw, rh, ux, vx;
};

// Called before the n-th (1..10) of the interpolated fields, in member
// order, is given its memory.
using HeightFieldStart = std::function<void(int field)>;

// Fills every field of `out` (resized to nx x ny x 39) from the A-grid's
// gh and the ten source members, and the geometry's row spacings dx_m and
// dy_m: the ten interpolated fields one after another in member order, each
// sized just before it is filled, after before_field (when given), then ux
// and vx. The source members must have the A-grid's shape and gh is taken
// to increase with the layer index (the model's heights do; a column that
// does not, or holds a NaN, still ends its bracket search within the
// column); a source field that does not fit, or a geometry without one
// dx_m per row, ends the run with a diagnostic (exit status 127). The
// inputs are not changed. A HeightFields kept from frame to frame is
// refilled in place (no new allocation while the grid stays the same).
void build_height_fields(const GridSizes& sizes, const AGridFields& fields,
                         const GridGeometry& geometry, HeightFields& out,
                         const HeightFieldStart& before_field = {});

}  // namespace tevanor
