// A small synthetic frame for the storm tests: an A-grid centred on the
// rotated origin with its geometry, a flat sea-level pressure and calm
// 10 m wind, and helpers to place pressure lows and winds on it.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "agrid_fields.hpp"
#include "grid_geometry.hpp"

namespace tevanor::storm_test {

inline constexpr float kFlatPressure = 1010.0f;

struct StormTestGrid {
  GridSizes sizes;
  DomainAttributes domain;
  FrameScalars frame;
  AGridFields fields;
  GridGeometry geometry;

  StormTestGrid(int nx, int ny, float spacing, float cen_lon = -75.0f, float cen_lat = 25.0f) {
    sizes.nx = nx;
    sizes.ny = ny;
    sizes.nz = 1;
    domain.dx = spacing;
    domain.dy = spacing;
    domain.cen_lon = cen_lon;
    domain.cen_lat = cen_lat;
    build_grid_geometry(sizes, domain, frame, geometry);
    fields.p0.resize(nx, ny, kFlatPressure);
    fields.u10.resize(nx, ny, 0.0f);
    fields.v10.resize(nx, ny, 0.0f);
  }

  int centre_i() const { return (sizes.nx + 1) / 2; }
  int centre_j() const { return (sizes.ny + 1) / 2; }

  // Earth longitude and latitude of the rotated position at fractional
  // grid indices (fi, fj).
  void earth_position(double fi, double fj, float& lon, float& lat) const {
    float rlon = geometry.rlon(1, 1) + static_cast<float>((fi - 1.0) * domain.dx);
    float rlat = geometry.rlat(1, 1) + static_cast<float>((fj - 1.0) * domain.dy);
    convert_latlon(kRotatedToEarth, lon, lat, rlon, rlat, domain.cen_lon, domain.cen_lat);
  }

  // Grid-frame distances in metres from (ci, cj) to (i, j).
  double metres_x(int i, int j, int ci, int cj) const {
    return (i - ci) * 0.5 * (geometry.row_dx_m(cj) + geometry.row_dx_m(j));
  }
  double metres_y(int j, int cj) const { return (j - cj) * static_cast<double>(geometry.dy_m); }
};

// A scratch working directory, removed at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/tevanor_storm_XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tevanor::storm_test
