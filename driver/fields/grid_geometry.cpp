#include "grid_geometry.hpp"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <vector>

#include "fixed_format.hpp"
#include "physical_constants.hpp"

namespace tevanor {
namespace {

// Degrees to radians: pi/180 rounded to single precision, carried in double.
constexpr double kDegToRad = 0.01745329238474369;
// The sine of a latitude is kept inside this bound, so the cosine that
// divides below never reaches zero.
constexpr double kSineClamp = 0.999999;
// Beyond this |x| the longitude comes from asin y, inside it from acos x:
// each inverse is used away from the end of its domain, where it loses
// precision.
constexpr double kBranchSwitch = 0.7071067690849304;

double clamp_sine(double z) {
  if (z > kSineClamp) return kSineClamp;
  if (z < -kSineClamp) return -kSineClamp;
  return z;
}

// The angle whose cosine is x and whose sine is y (x*x + y*y close to 1).
double angle_from(double x, double y) {
  if (x > kBranchSwitch) return std::asin(y);
  if (x < -kBranchSwitch) return y >= 0.0 ? kPiDouble - std::asin(y) : -kPiDouble - std::asin(y);
  return y >= 0.0 ? std::acos(x) : -std::acos(x);
}

struct Pole {
  double lon0r, s0, c0;
};

Pole pole_of(float lon0, float lat0) {
  const double lat0r = static_cast<double>(lat0) * kDegToRad;
  return {static_cast<double>(lon0) * kDegToRad, std::sin(lat0r), std::cos(lat0r)};
}

struct LonLat {
  double lon, lat;  // degrees
};

// The sine and cosine of an angle.
struct SineCosine {
  double sin = 0.0, cos = 0.0;
};

SineCosine sine_cosine(double radians) { return {std::sin(radians), std::cos(radians)}; }

// A point's rotated position from its earth position and back, given the
// sines and cosines of its latitude (phi) and longitude (lam, less the
// centre's longitude from earth coordinates); a lattice takes them once a
// row and once a column.
LonLat earth_to_rotated(const Pole& p, SineCosine phi, SineCosine lam) {
  const double z = clamp_sine(phi.sin * p.c0 - phi.cos * p.s0 * lam.cos);
  const double rlat = std::asin(z);
  const double cos_rlat = std::cos(rlat);
  const double x = (p.c0 * phi.cos * lam.cos + phi.sin * p.s0) / cos_rlat;
  const double y = lam.sin * phi.cos / cos_rlat;
  const double rlon = angle_from(x, y);
  return {rlon / kDegToRad, rlat / kDegToRad};
}

LonLat rotated_to_earth(const Pole& p, SineCosine phir, SineCosine lamr) {
  const double z = clamp_sine(phir.cos * p.s0 * lamr.cos + phir.sin * p.c0);
  const double lat = std::asin(z);
  const double cos_lat = std::cos(lat);
  const double x = (p.c0 * phir.cos * lamr.cos - phir.sin * p.s0) / cos_lat;
  const double y = lamr.sin * phir.cos / cos_lat;
  const double lon = angle_from(x, y) + p.lon0r;
  return {lon / kDegToRad, lat / kDegToRad};
}

LonLat earth_to_rotated(const Pole& p, double lon, double lat) {
  return earth_to_rotated(p, sine_cosine(lat * kDegToRad), sine_cosine(lon * kDegToRad - p.lon0r));
}

LonLat rotated_to_earth(const Pole& p, double rlon, double rlat) {
  return rotated_to_earth(p, sine_cosine(rlat * kDegToRad), sine_cosine(rlon * kDegToRad));
}

// One point in double precision. All four values are taken before any is
// stored and stored in the order lon, lat, rlon, rlat, so an input array
// passed again as an output behaves as with whole-array work copies.
void convert_point(std::int32_t mode, const Pole& p, float& lon, float& lat, float& rlon,
                   float& rlat) {
  double dlon = lon, dlat = lat, drlon = rlon, drlat = rlat;
  if (mode == kEarthToRotated) {
    const LonLat r = earth_to_rotated(p, dlon, dlat);
    drlon = r.lon;
    drlat = r.lat;
  } else {
    const LonLat e = rotated_to_earth(p, drlon, drlat);
    dlon = e.lon;
    dlat = e.lat;
  }
  lon = static_cast<float>(dlon);
  lat = static_cast<float>(dlat);
  rlon = static_cast<float>(drlon);
  rlat = static_cast<float>(drlat);
}

// Sizes every member; u10e and v10e end up zero (new storage is zero
// already, storage kept from an earlier frame is cleared).
void allocate_geometry(GridGeometry& g, int nx, int ny) {
  for (Field2* f : {&g.rlon, &g.rlat, &g.xx, &g.yy, &g.cosa, &g.sina}) resize_if_needed(*f, nx, ny);
  for (Field2* f : {&g.u10e, &g.v10e})
    if (!resize_if_needed(*f, nx, ny)) f->fill(0.0f);
}

void release_geometry_arrays(GridGeometry& g) {
  for (Field2* f : {&g.rlon, &g.rlat, &g.xx, &g.yy, &g.cosa, &g.sina, &g.u10e, &g.v10e})
    *f = Field2{};
}

// The lattice of the frame: the rotated coordinates of A-grid point (1, 1)
// and the spacings.
GridLattice grid_lattice(int nx, int ny, const DomainAttributes& d, const FrameScalars& f) {
  GridLattice l;
  l.dx = d.dx;
  l.dy = d.dy;
  l.cen_lon = d.cen_lon;
  l.cen_lat = d.cen_lat;
  const Pole p = pole_of(d.cen_lon, d.cen_lat);
  l.pole_lon = p.lon0r;
  l.pole_sin = p.s0;
  l.pole_cos = p.c0;
  if (f.hlon1 != f.hlon2) {
    // The first mass point's rotated position, snapped to the nearest
    // multiple of the spacing.
    float lon = f.hlon1, lat = f.hlat1, r1 = 0.0f, s1 = 0.0f;
    convert_latlon(kEarthToRotated, lon, lat, r1, s1, d.cen_lon, d.cen_lat);
    l.first_rlon = static_cast<float>(nint(r1 / d.dx)) * d.dx;
    l.first_rlat = static_cast<float>(nint(s1 / d.dy)) * d.dy;
  } else {
    // Centred on the rotated origin.
    l.first_rlon = static_cast<float>(1 - nx) * 0.5f * d.dx;
    l.first_rlat = static_cast<float>(1 - ny) * 0.5f * d.dy;
  }
  return l;
}

float lattice_rlon(const GridLattice& l, int i) {
  return static_cast<float>(i - 1) * l.dx + l.first_rlon;
}
float lattice_rlat(const GridLattice& l, int j) {
  return static_cast<float>(j - 1) * l.dy + l.first_rlat;
}

// The sine and cosine of a rotated coordinate, degrees.
SineCosine rotated_sine_cosine(float degrees) {
  return sine_cosine(static_cast<double>(degrees) * kDegToRad);
}

EarthPoint earth_point(const LonLat& e) {
  return {static_cast<float>(e.lon), static_cast<float>(e.lat)};
}

// The grid's rows are independent: the threads take whole rows.
void fill_rotated_coordinates(GridGeometry& g, int nx, int ny) {
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= ny; ++j) {
    const float rlat = lattice_rlat(g.lattice, j);
    for (int i = 1; i <= nx; ++i) {
      g.rlon(i, j) = lattice_rlon(g.lattice, i);
      g.rlat(i, j) = rlat;
    }
  }
}

void fill_spacings(GridGeometry& g, int ny) {
  const double radius = static_cast<double>(kEarthRadius);
  g.dy_m = static_cast<float>(static_cast<double>(g.lattice.dy) * kDegToRad * radius);
  const float dxr = static_cast<float>(radius * (static_cast<double>(g.lattice.dx) * kDegToRad));
  g.dx_m.resize(static_cast<std::size_t>(ny));
  for (int j = 1; j <= ny; ++j) {
    g.dx_m[static_cast<std::size_t>(j - 1)] = static_cast<float>(
        std::cos(static_cast<double>(lattice_rlat(g.lattice, j)) * kDegToRad) *
        static_cast<double>(dxr));
  }
}

// The wind rotation works in single precision from the earth coordinates
// of each point, with the centre taken once and the row factor
// 1 / cos(rotated latitude) in double precision.
struct WindPole {
  float lon0, s0, c0;  // centre longitude (radians), sine and cosine of its latitude
};

WindPole wind_pole(const GridLattice& l) {
  const float lon0s = static_cast<float>(static_cast<double>(l.cen_lon) * kDegToRad);
  const float lat0s = static_cast<float>(static_cast<double>(l.cen_lat) * kDegToRad);
  return {lon0s, std::sin(lat0s), std::cos(lat0s)};
}

float row_factor(float rlat) {
  return static_cast<float>(1.0 / std::cos(static_cast<double>(rlat) * kDegToRad));
}

WindRotation wind_rotation(const WindPole& w, EarthPoint e, float inv) {
  const float lam =
      static_cast<float>(static_cast<double>(e.lon) * kDegToRad - static_cast<double>(w.lon0));
  const float phi = static_cast<float>(static_cast<double>(e.lat) * kDegToRad);
  return {((std::sin(phi) * w.s0) * std::cos(lam) + std::cos(phi) * w.c0) * inv,
          0.0f - (std::sin(lam) * w.s0) * inv};
}

void fill_wind_rotation(GridGeometry& g, int nx, int ny) {
  const WindPole w = wind_pole(g.lattice);
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= ny; ++j) {
    const float inv = row_factor(lattice_rlat(g.lattice, j));
    for (int i = 1; i <= nx; ++i) {
      const WindRotation r = wind_rotation(w, {g.xx(i, j), g.yy(i, j)}, inv);
      g.cosa(i, j) = r.cosa;
      g.sina(i, j) = r.sina;
    }
  }
}

}  // namespace

void convert_latlon(std::int32_t mode, std::int32_t n1, std::int32_t n2, std::span<float> lon,
                    std::span<float> lat, std::span<float> rlon, std::span<float> rlat,
                    float lon0, float lat0) {
  if (n1 <= 0 || n2 <= 0) return;
  const std::size_t n = static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2);
  assert(lon.size() >= n && lat.size() >= n && rlon.size() >= n && rlat.size() >= n);
  const Pole p = pole_of(lon0, lat0);
  for (std::size_t m = 0; m < n; ++m) convert_point(mode, p, lon[m], lat[m], rlon[m], rlat[m]);
}

void convert_latlon(std::int32_t mode, float& lon, float& lat, float& rlon, float& rlat,
                    float lon0, float lat0) {
  convert_point(mode, pole_of(lon0, lat0), lon, lat, rlon, rlat);
}

void convert_latlon_lattice(std::int32_t mode, std::int32_t n1, std::int32_t n2,
                            std::span<float> lon, std::span<float> lat,
                            std::span<float> rlon, std::span<float> rlat,
                            float lon0, float lat0) {
  if (n1 <= 0 || n2 <= 0) return;
  const std::size_t nx = static_cast<std::size_t>(n1), ny = static_cast<std::size_t>(n2);
  assert(lon.size() >= nx * ny && lat.size() >= nx * ny && rlon.size() >= nx * ny &&
         rlat.size() >= nx * ny);
  const Pole p = pole_of(lon0, lat0);
  const bool to_rotated = mode == kEarthToRotated;
  const std::span<float> in_lon = to_rotated ? lon : rlon, in_lat = to_rotated ? lat : rlat;
  const std::span<float> out_lon = to_rotated ? rlon : lon, out_lat = to_rotated ? rlat : lat;
  std::vector<SineCosine> columns(nx);
  for (std::size_t i = 0; i < nx; ++i)
    columns[i] = to_rotated ? sine_cosine(static_cast<double>(in_lon[i]) * kDegToRad - p.lon0r)
                            : rotated_sine_cosine(in_lon[i]);
#pragma omp parallel for schedule(static)
  for (std::size_t j = 0; j < ny; ++j) {
    const SineCosine row = rotated_sine_cosine(in_lat[j * nx]);
    for (std::size_t i = 0; i < nx; ++i) {
      const std::size_t m = j * nx + i;
      assert(in_lon[m] == in_lon[i] && in_lat[m] == in_lat[j * nx]);
      const LonLat out = to_rotated ? earth_to_rotated(p, row, columns[i])
                                    : rotated_to_earth(p, row, columns[i]);
      out_lon[m] = static_cast<float>(out.lon);
      out_lat[m] = static_cast<float>(out.lat);
    }
  }
}

void build_grid_geometry(const GridSizes& sizes, const DomainAttributes& domain,
                         const FrameScalars& frame, GridGeometry& geometry,
                         GeometryExtent extent) {
  const int nx = sizes.nx, ny = sizes.ny;
  geometry.lattice = grid_lattice(nx, ny, domain, frame);
  if (extent == GeometryExtent::Arrays)
    allocate_geometry(geometry, nx, ny);
  else
    release_geometry_arrays(geometry);
  if (nx <= 0 || ny <= 0) return;

  fill_spacings(geometry, ny);
  if (extent == GeometryExtent::LatticeOnly) return;
  fill_rotated_coordinates(geometry, nx, ny);
  convert_latlon_lattice(kRotatedToEarth, nx, ny, geometry.xx.span(), geometry.yy.span(),
                         geometry.rlon.span(), geometry.rlat.span(), domain.cen_lon,
                         domain.cen_lat);
  fill_wind_rotation(geometry, nx, ny);
}

float GridGeometry::rotated_lon_at(int i) const { return lattice_rlon(lattice, i); }

float GridGeometry::rotated_lat_at(int j) const { return lattice_rlat(lattice, j); }

EarthPoint GridGeometry::earth_at(int i, int j) const {
  if (!xx.empty()) return {xx(i, j), yy(i, j)};
  const Pole p{lattice.pole_lon, lattice.pole_sin, lattice.pole_cos};
  return earth_point(rotated_to_earth(p, rotated_sine_cosine(lattice_rlat(lattice, j)),
                                      rotated_sine_cosine(lattice_rlon(lattice, i))));
}

WindRotation GridGeometry::wind_rotation_at(int i, int j) const {
  if (!cosa.empty()) return {cosa(i, j), sina(i, j)};
  return wind_rotation(wind_pole(lattice), earth_at(i, j), row_factor(lattice_rlat(lattice, j)));
}

}  // namespace tevanor
