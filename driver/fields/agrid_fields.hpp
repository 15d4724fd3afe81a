// driver/fields/ holds the fields of a frame and what is derived from them
// before any product: the history reader, the E-grid to A-grid conversion,
// this field set (of common/'s arrays), the rotated grid geometry and the
// earth-relative 10 m wind, the derived thermodynamic fields, the surface
// layer, the height fields, the shape checks, and the physical constants.
//
// The model state of one time frame on the unstaggered A-grid.
//
// Every member is single precision, x fastest, then y, then level (level 1
// lowest); two-dimensional members are nx x ny, three-dimensional ones
// nx x ny x nz. Winds are grid-relative, pressures in mb. The set is
// allocated once per run and reused by every frame: a member a frame does
// not supply keeps the previous frame's values.
#pragma once

#include <cstdint>
#include <string>

#include "array.hpp"

namespace tevanor {

// Sizes from the domain attributes.
struct GridSizes {
  std::int32_t ix = 0, jy = 0, kz = 0;  // the three grid dimensions of the file
  std::int32_t nxe = 0, nye = 0;        // E-grid values per row, rows
  std::int32_t nx = 0, ny = 0, nz = 0;  // A-grid columns, rows, layers
};

// The five real domain attributes.
struct DomainAttributes {
  float cen_lat = 0.0f, cen_lon = 0.0f;  // degrees
  float dx = 0.0f, dy = 0.0f;            // rotated degrees
  float dt = 0.0f;                       // seconds
};

// Scalars of a frame; they keep their value until a frame supplies a new one.
struct FrameScalars {
  std::string date_str = std::string(19, ' ');
  float xtime = 0.0f;   // minutes since the model start
  float bucket = 0.0f;  // precipitation bucket, minutes
  float hlat1 = 0.0f, hlon1 = 0.0f, hlon2 = 0.0f;
};

struct AGridFields {
  // Two-dimensional members, in allocation order.
  Field2 zs, sm, p0, prc, ps, THS, ts, qs, u10, v10, t10, q10, sst, ssq, t02, q02, tw, qw,
      cwh, qqh, uf, z0m, z0t;
  // Three-dimensional members.
  Field3 uu, vv, ww, tt, td, qt, pp, qq, cw, gh, rh;
};

}  // namespace tevanor
