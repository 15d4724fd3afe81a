// A synthetic frame for the storm-cylinder tests: a 41 x 41 A-grid whose
// rows are 1000 m apart and whose points are 1000 m apart along every row,
// with grid north equal to earth north (cosa 1, sina 0), the storm fix at
// the centre point (21, 21), linear surface planes and height fields
// (so bilinear sampling gives the value at the sample point), and a
// uniform wind.
#pragma once

#include <vector>

#include "agrid_fields.hpp"
#include "field_set_fixture.hpp"
#include "grid_geometry.hpp"
#include "height_fields.hpp"
#include "run_settings.hpp"
#include "storm_cylinder.hpp"
#include "storm_fix.hpp"

namespace tevanor::test {

inline constexpr int kGrid = 41;
inline constexpr int kFixPoint = 21;
inline constexpr float kUndefined = 1.0e25f;

// Surface plane p (1..20) at a point of the A-grid, fractional allowed.
inline double plane_value(int p, double i, double j) { return 100.0 * p + 0.5 * i + 0.25 * j; }
// Height field n (1..12 in the order uu vv ww tt td qt pp qq cw rh ux vx)
// at level k; the winds are uniform and set apart.
inline double height_value(int n, int k, double i, double j) {
  return 1000.0 * n + 10.0 * k + 0.5 * i + 0.25 * j;
}

struct CylinderFrame {
  GridSizes sizes;
  DomainAttributes domain;
  RunConfig config;
  AGridFields fields;
  GridGeometry geometry;
  HeightFields heights;
  StormFix fix;

  std::vector<Field2*> stack() { return testing::surface_stack_members(fields, geometry); }
  std::vector<Field3*> height_fields() {
    auto& h = heights;
    return {&h.uu, &h.vv, &h.ww, &h.tt, &h.td, &h.qt, &h.pp, &h.qq, &h.cw, &h.rh, &h.ux, &h.vx};
  }

  // Ring spacing cyl_dr km out to cyl_radius km, cyl_dazimuth degrees.
  CylinderFrame(float cyl_radius, float cyl_dr, float cyl_dazimuth) {
    sizes.nx = sizes.ny = kGrid;
    sizes.nz = 10;
    domain.dx = domain.dy = 0.1f;
    domain.cen_lon = -60.0f;
    domain.cen_lat = 20.0f;
    config.settings.cyl_radius = cyl_radius;
    config.settings.cyl_dr = cyl_dr;
    config.settings.cyl_dazimuth = cyl_dazimuth;
    config.settings.tdef_count = 2;
    config.settings.accumulate_precip = 1;
    config.switches.accumulate_precip = true;
    geometry.cosa.resize(kGrid, kGrid, 1.0f);
    geometry.sina.resize(kGrid, kGrid, 0.0f);
    geometry.dx_m.assign(kGrid, 1000.0f);
    geometry.dy_m = 1000.0f;
    int p = 1;
    for (Field2* f : stack()) {
      f->resize(kGrid, kGrid);
      for (int j = 1; j <= kGrid; ++j)
        for (int i = 1; i <= kGrid; ++i) (*f)(i, j) = static_cast<float>(plane_value(p, i, j));
      ++p;
    }
    fields.sm.fill(1.0f);
    int n = 1;
    for (Field3* f : height_fields()) {
      f->resize(kGrid, kGrid, kHeightLevelCount);
      for (int k = 1; k <= kHeightLevelCount; ++k)
        for (int j = 1; j <= kGrid; ++j)
          for (int i = 1; i <= kGrid; ++i)
            (*f)(i, j, k) = static_cast<float>(height_value(n, k, i, j));
      ++n;
    }
    set_wind(5.0f, 3.0f);
    fix.storm_i = fix.storm_j = kFixPoint;
  }

  // A uniform grid-relative wind at 10 m and on every height.
  void set_wind(float u, float v) {
    fields.u10.fill(u);
    fields.v10.fill(v);
    heights.uu.fill(u);
    heights.vv.fill(v);
  }

  void sample(CylinderSample& cylinder, CylinderExit& exit_state) {
    sample_storm_cylinder(config, sizes, domain, fix, geometry, fields, heights, cylinder,
                          exit_state);
  }
};

}  // namespace tevanor::test
