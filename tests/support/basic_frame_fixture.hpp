// A synthetic frame for the swath and basic product tests: an A-grid of
// chosen size and spacing about a chosen centre, its rotated grid geometry
// built as the frame loop builds it, every member of the field set sized,
// and the settings the products read.
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "agrid_fields.hpp"
#include "field_set_fixture.hpp"
#include "grid_geometry.hpp"
#include "run_settings.hpp"

namespace tevanor::test {

inline constexpr float kUndef = 1.0e25f;

struct SyntheticFrame {
  GridSizes sizes;
  DomainAttributes domain;
  FrameScalars frame;
  AGridFields fields;
  GridGeometry geometry;
  RunConfig config;

  // The grid centred on the rotated origin, unless first_lon, first_lat
  // place its first point (then snapped to the spacing).
  SyntheticFrame(int nx, int ny, int nz, float dx, float dy, float cen_lon, float cen_lat)
      : sizes(testing::make_sizes(nx, ny, nz)), fields(testing::make_field_set(nx, ny, nz)) {
    domain.dx = dx;
    domain.dy = dy;
    domain.cen_lon = cen_lon;
    domain.cen_lat = cen_lat;
    domain.dt = 30.0f;
    config.settings.tdef_count = 2;
    config.settings.aspect_ratio = 0.8f;
    config.settings.domain_id = 1;
    config.settings.accumulate_precip = 1;
    config.switches.accumulate_precip = true;
    rebuild_geometry();
  }

  void place_first_point(float lon, float lat) {
    frame.hlon1 = lon;
    frame.hlat1 = lat;
    frame.hlon2 = lon + 1.0f;
    rebuild_geometry();
  }

  void rebuild_geometry() { build_grid_geometry(sizes, domain, frame, geometry); }

  // Fills a two-dimensional member from a function of the point's rotated
  // coordinates.
  void fill_rotated(Field2& f, const std::function<float(float, float)>& value) const {
    for (int j = 1; j <= sizes.ny; ++j)
      for (int i = 1; i <= sizes.nx; ++i)
        f(i, j) = value(geometry.rlon(i, j), geometry.rlat(i, j));
  }
};

}  // namespace tevanor::test
