// The rotated latitude-longitude E-grid of the sample history file.
//
// The A-grid has nx = 2 (IX - 1) - 1 columns and ny = JY - 1 rows with
// spacings DX, DY in rotated degrees, centred on the rotated origin, which
// lies at (CEN_LON, CEN_LAT) on the earth, or on a point of the rotated
// lattice a whole number of spacings away from it (a nest placed off the
// rotated grid's centre, which may move from frame to frame). A stored
// E-grid row holds every other A-grid point: mass points sit at the odd
// columns of odd rows and the even columns of even rows, wind points at
// the remaining ones.
#pragma once

#include <cmath>
#include <cstddef>

namespace tevanor::sample {

inline constexpr double kDegreesToRadians = 0.01745329238474369;
inline constexpr double kPi = 3.1415927410125732;
inline constexpr double kEarthRadius = 6371220.0;  // m
inline constexpr double kMetresPerDegree = kEarthRadius * kDegreesToRadians;

struct LonLat {
  double lon = 0.0;
  double lat = 0.0;
};

// The angle whose cosine is x and sine is y, switching between arc sine and
// arc cosine where each is well conditioned.
inline double angle_of(double x, double y) {
  constexpr double kSwitch = 0.7071067690849304;
  if (x > kSwitch) return std::asin(y);
  if (x < -kSwitch) return y >= 0.0 ? kPi - std::asin(y) : -kPi - std::asin(y);
  return y >= 0.0 ? std::acos(x) : -std::acos(x);
}

inline double clamp_sine(double z) {
  constexpr double kLimit = 0.999999;
  return z > kLimit ? kLimit : (z < -kLimit ? -kLimit : z);
}

// Rotated (degrees) to earth coordinates about the grid centre.
inline LonLat rotated_to_earth(double rlon, double rlat, double lon0, double lat0) {
  const double s0 = std::sin(lat0 * kDegreesToRadians), c0 = std::cos(lat0 * kDegreesToRadians);
  const double phi = rlat * kDegreesToRadians, lam = rlon * kDegreesToRadians;
  const double lat = std::asin(clamp_sine(std::cos(phi) * s0 * std::cos(lam) + std::sin(phi) * c0));
  const double x = (c0 * std::cos(phi) * std::cos(lam) - std::sin(phi) * s0) / std::cos(lat);
  const double y = std::sin(lam) * std::cos(phi) / std::cos(lat);
  return {(angle_of(x, y) + lon0 * kDegreesToRadians) / kDegreesToRadians,
          lat / kDegreesToRadians};
}

// Earth to rotated coordinates (degrees) about the grid centre.
inline LonLat earth_to_rotated(double lon, double lat, double lon0, double lat0) {
  const double s0 = std::sin(lat0 * kDegreesToRadians), c0 = std::cos(lat0 * kDegreesToRadians);
  const double phi = lat * kDegreesToRadians, lam = (lon - lon0) * kDegreesToRadians;
  const double rlat =
      std::asin(clamp_sine(std::sin(phi) * c0 - std::cos(phi) * s0 * std::cos(lam)));
  const double x = (c0 * std::cos(phi) * std::cos(lam) + std::sin(phi) * s0) / std::cos(rlat);
  const double y = std::sin(lam) * std::cos(phi) / std::cos(rlat);
  return {angle_of(x, y) / kDegreesToRadians, rlat / kDegreesToRadians};
}

struct SampleGrid {
  int ix = 0, jy = 0, kz = 0;  // the domain attributes
  int nxe = 0, nye = 0;        // values per stored row, stored rows
  int nz = 0;                  // mid-layers; interfaces are kz
  int nx = 0, ny = 0;          // A-grid
  double dx = 0.0, dy = 0.0;   // A-grid spacing, rotated degrees
  double cen_lon = 0.0, cen_lat = 0.0;
  // Lattice points between the rotated origin and the grid's middle point.
  int origin_i = 0, origin_j = 0;

  SampleGrid(int ix_, int jy_, int kz_, float dx_, float dy_, float cen_lon_, float cen_lat_)
      : ix(ix_), jy(jy_), kz(kz_), nxe(ix_ - 1), nye(jy_ - 1), nz(kz_ - 1),
        nx(2 * (ix_ - 1) - 1), ny(jy_ - 1), dx(dx_), dy(dy_), cen_lon(cen_lon_),
        cen_lat(cen_lat_) {}

  std::size_t plane_size() const { return static_cast<std::size_t>(nxe) * nye; }
  // Offset of stored point (x, y), both 1-based, within one level.
  std::size_t offset(int x, int y) const {
    return static_cast<std::size_t>(y - 1) * nxe + static_cast<std::size_t>(x - 1);
  }

  // A-grid column of the stored value x of row y.
  static int mass_column(int x, int y) { return y % 2 == 1 ? 2 * x - 1 : 2 * x; }
  static int wind_column(int x, int y) { return y % 2 == 1 ? 2 * x : 2 * x - 1; }

  // Rotated coordinates of A-grid column i and row j; the grid's middle
  // point ((nx + 1) / 2, (ny + 1) / 2) lies (origin_i, origin_j) lattice
  // points from the rotated origin.
  double rotated_lon(double i) const { return (i + origin_i - (nx + 1) / 2) * dx; }
  double rotated_lat(double j) const { return (j + origin_j - (ny + 1) / 2) * dy; }
  // The fractional A-grid position of rotated coordinates.
  double column_of(double rlon) const { return rlon / dx + (nx + 1) / 2 - origin_i; }
  double row_of(double rlat) const { return rlat / dy + (ny + 1) / 2 - origin_j; }

  LonLat earth_at(double i, double j) const {
    return rotated_to_earth(rotated_lon(i), rotated_lat(j), cen_lon, cen_lat);
  }
};

// Coefficients that turn a grid-relative wind (u, v) into an earth-relative
// one: (cosa u - sina v, cosa v + sina u).
struct WindRotation {
  double cosa = 1.0;
  double sina = 0.0;
};

inline WindRotation wind_rotation(const SampleGrid& grid, const LonLat& earth, double rlat) {
  const double s0 = std::sin(grid.cen_lat * kDegreesToRadians);
  const double c0 = std::cos(grid.cen_lat * kDegreesToRadians);
  const double lam = (earth.lon - grid.cen_lon) * kDegreesToRadians;
  const double phi = earth.lat * kDegreesToRadians;
  const double inv = 1.0 / std::cos(rlat * kDegreesToRadians);
  return {((std::sin(phi) * s0) * std::cos(lam) + std::cos(phi) * c0) * inv,
          0.0 - (std::sin(lam) * s0) * inv};
}

}  // namespace tevanor::sample
