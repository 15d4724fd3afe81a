// A small A-grid field set for the derived-field tests.
#pragma once

#include <string>
#include <vector>

#include "agrid_fields.hpp"
#include "grid_geometry.hpp"
#include "run_settings.hpp"

namespace tevanor::testing {

inline constexpr float kUndefinedValue = 1.0e25f;

// Every member allocated at nx x ny (x nz) and filled with fill.
inline AGridFields make_field_set(int nx, int ny, int nz, float fill = 0.0f) {
  AGridFields f;
  for (Field2* m : {&f.zs, &f.sm, &f.p0, &f.prc, &f.ps, &f.THS, &f.ts, &f.qs, &f.u10, &f.v10,
                    &f.t10, &f.q10, &f.sst, &f.ssq, &f.t02, &f.q02, &f.tw, &f.qw, &f.cwh, &f.qqh,
                    &f.uf, &f.z0m, &f.z0t}) {
    m->resize(nx, ny, fill);
  }
  for (Field3* m : {&f.uu, &f.vv, &f.ww, &f.tt, &f.td, &f.qt, &f.pp, &f.qq, &f.cw, &f.gh, &f.rh}) {
    m->resize(nx, ny, nz, fill);
  }
  return f;
}

// The 22 planes of the surface field stack, in stack order (xx and yy from
// the geometry), written out here rather than taken from the code under
// test.
inline std::vector<Field2*> surface_stack_members(AGridFields& f, GridGeometry& g) {
  return {&g.xx,  &g.yy,  &f.zs,  &f.sm, &f.z0m, &f.z0t, &f.uf,  &f.prc,
          &f.cwh, &f.qqh, &f.ps,  &f.p0, &f.tw,  &f.qw,  &f.ts,  &f.qs,
          &f.sst, &f.ssq, &f.t10, &f.q10, &f.u10, &f.v10};
}

inline RunConfig make_config(bool any_3d_product, bool surface_layer, bool keep_rim = false,
                             bool rereduce_mslp = false) {
  RunConfig c;
  c.switches.any_3d_product = any_3d_product;
  c.switches.surface_layer = surface_layer;
  c.switches.keep_rim = keep_rim;
  c.switches.rereduce_mslp = rereduce_mslp;
  c.settings.surface_layer = surface_layer ? 1 : 0;
  c.settings.keep_rim = keep_rim ? 1 : 0;
  c.settings.rereduce_mslp = rereduce_mslp ? 1 : 0;
  return c;
}

inline GridSizes make_sizes(int nx, int ny, int nz) {
  GridSizes s;
  s.nx = nx;
  s.ny = ny;
  s.nz = nz;
  return s;
}

}  // namespace tevanor::testing
