#include "grid_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tevanor {
namespace {

// An independent rotated-pole transform in long double with the exact
// pi / 180: the earth point as a unit vector, turned about the polar axis by
// -lon0 and then about the y axis by lat0, brings the centre to rotated
// (0, 0).
constexpr long double kPiL = 3.14159265358979323846264338327950288L;
constexpr long double kRad = kPiL / 180.0L;

struct Ref {
  long double lon, lat;
};

Ref ref_to_rotated(long double lon, long double lat, long double lon0, long double lat0) {
  const long double l = (lon - lon0) * kRad, p = lat * kRad, p0 = lat0 * kRad;
  const long double x = std::cos(p) * std::cos(l), y = std::cos(p) * std::sin(l), z = std::sin(p);
  const long double xr = x * std::cos(p0) + z * std::sin(p0);
  const long double zr = -x * std::sin(p0) + z * std::cos(p0);
  return {std::atan2(y, xr) / kRad, std::asin(zr) / kRad};
}

Ref ref_to_earth(long double rlon, long double rlat, long double lon0, long double lat0) {
  const long double l = rlon * kRad, p = rlat * kRad, p0 = lat0 * kRad;
  const long double xr = std::cos(p) * std::cos(l), y = std::cos(p) * std::sin(l), zr = std::sin(p);
  const long double x = xr * std::cos(p0) - zr * std::sin(p0);
  const long double z = xr * std::sin(p0) + zr * std::cos(p0);
  return {std::atan2(y, x) / kRad + lon0, std::asin(z) / kRad};
}

struct Point {
  float lon, lat, rlon, rlat;
};

Point to_rotated(float lon, float lat, float lon0, float lat0) {
  Point p{lon, lat, -999.0f, -999.0f};
  convert_latlon(kEarthToRotated, p.lon, p.lat, p.rlon, p.rlat, lon0, lat0);
  return p;
}

Point to_earth(float rlon, float rlat, float lon0, float lat0) {
  Point p{-999.0f, -999.0f, rlon, rlat};
  convert_latlon(kRotatedToEarth, p.lon, p.lat, p.rlon, p.rlat, lon0, lat0);
  return p;
}

TEST(ConvertLatlon, CentreMapsToRotatedOriginAndBack) {
  const std::pair<float, float> centres[] = {{-75.0f, 25.0f}, {140.5f, 15.25f}, {-30.0f, -20.0f}};
  for (const auto& [lon0, lat0] : centres) {
    const Point r = to_rotated(lon0, lat0, lon0, lat0);
    EXPECT_NEAR(r.rlon, 0.0f, 1e-5f);
    EXPECT_NEAR(r.rlat, 0.0f, 1e-5f);
    EXPECT_EQ(r.lon, lon0);  // the inputs stay as they were
    EXPECT_EQ(r.lat, lat0);
    const Point e = to_earth(0.0f, 0.0f, lon0, lat0);
    EXPECT_NEAR(e.lon, lon0, 1e-5f);
    EXPECT_NEAR(e.lat, lat0, 1e-5f);
    EXPECT_EQ(e.rlon, 0.0f);
    EXPECT_EQ(e.rlat, 0.0f);
  }
}

// With the centre at (0, 0) the rotated coordinates are the earth ones;
// the offsets reach every branch of the longitude rule (asin near 0, acos
// on either side, and pi - asin / -pi - asin near 180 degrees).
TEST(ConvertLatlon, UnrotatedCentreKeepsCoordinatesOnEveryBranch) {
  const Ref points[] = {{10.0L, 5.0L}, {-20.0L, -30.0L}, {60.0L, 10.0L}, {-100.0L, 20.0L},
                        {150.0L, -40.0L}, {-160.0L, 45.0L}, {179.0L, 0.0L}};
  for (const Ref& p : points) {
    const Point q{float(p.lon), float(p.lat), 0.0f, 0.0f};
    const Point r = to_rotated(q.lon, q.lat, 0.0f, 0.0f);
    EXPECT_NEAR(r.rlon, q.lon, 2e-5f) << q.lon << " " << q.lat;
    EXPECT_NEAR(r.rlat, q.lat, 2e-5f) << q.lon << " " << q.lat;
    const Point e = to_earth(q.lon, q.lat, 0.0f, 0.0f);
    EXPECT_NEAR(e.lon, q.lon, 2e-5f) << q.lon << " " << q.lat;
    EXPECT_NEAR(e.lat, q.lat, 2e-5f) << q.lon << " " << q.lat;
  }
}

// Against the independent vector rotation, and mode 1 followed by mode 2
// returns the point, for points up to 60 degrees from a tilted centre.
TEST(ConvertLatlon, MatchesIndependentRotationAndRoundTrips) {
  const float lon0 = -75.0f, lat0 = 25.0f;
  for (float dlon = -60.0f; dlon <= 60.0f; dlon += 15.0f)
    for (float dlat = -35.0f; dlat <= 35.0f; dlat += 17.5f) {
      const float lon = lon0 + dlon, lat = lat0 + dlat;
      const Point r = to_rotated(lon, lat, lon0, lat0);
      const Ref ref = ref_to_rotated(lon, lat, lon0, lat0);
      EXPECT_NEAR(r.rlon, double(ref.lon), 1e-4) << lon << " " << lat;
      EXPECT_NEAR(r.rlat, double(ref.lat), 1e-4) << lon << " " << lat;
      const Point e = to_earth(r.rlon, r.rlat, lon0, lat0);
      EXPECT_NEAR(e.lon, lon, 1e-4) << lon << " " << lat;
      EXPECT_NEAR(e.lat, lat, 1e-4) << lon << " " << lat;
    }
}

// The sine of a latitude is clamped at 0.999999: the rotated pole and the
// earth pole come out at +-89.92 degrees, not 90.
TEST(ConvertLatlon, PolesClampedBelowNinetyDegrees) {
  const double clamped = std::asin(0.999999) / (kPiL / 180.0L);  // 89.9190...
  EXPECT_NEAR(to_rotated(0.0f, 90.0f, 0.0f, 0.0f).rlat, clamped, 1e-4);
  EXPECT_NEAR(to_rotated(0.0f, -90.0f, 0.0f, 0.0f).rlat, -clamped, 1e-4);
  // The rotated north pole of a grid centred at (-75, 25) lies at (105, 65).
  EXPECT_NEAR(to_rotated(105.0f, 65.0f, -75.0f, 25.0f).rlat, clamped, 1e-4);
  EXPECT_NEAR(to_earth(30.0f, 90.0f, -75.0f, 0.0f).lat, clamped, 1e-4);
}

TEST(ConvertLatlon, EarthLongitudeNotBroughtIntoRange) {
  const Point e = to_earth(-170.0f, 0.0f, -75.0f, 0.0f);
  EXPECT_NEAR(e.lon, -245.0f, 1e-4f);
  EXPECT_NEAR(e.lat, 0.0f, 1e-5f);
  const Point r = to_rotated(e.lon, e.lat, -75.0f, 0.0f);
  EXPECT_NEAR(r.rlon, -170.0f, 1e-4f);
}

// Arrays: every point converted; the same arrays may be given again.
TEST(ConvertLatlon, ConvertsWholeArrays) {
  std::vector<float> lon = {-80.0f, -70.0f, -75.0f, -90.0f, -60.0f, -75.0f};
  std::vector<float> lat = {20.0f, 30.0f, 25.0f, 10.0f, 40.0f, 50.0f};
  std::vector<float> rlon(6, 0.0f), rlat(6, 0.0f);
  convert_latlon(kEarthToRotated, 3, 2, lon, lat, rlon, rlat, -75.0f, 25.0f);
  for (std::size_t m = 0; m < lon.size(); ++m) {
    const Ref ref = ref_to_rotated(lon[m], lat[m], -75.0L, 25.0L);
    EXPECT_NEAR(rlon[m], double(ref.lon), 1e-4) << m;
    EXPECT_NEAR(rlat[m], double(ref.lat), 1e-4) << m;
  }
}

// A lattice converts to the same values, bit for bit, as point by point,
// both ways, over every branch of the longitude (grids east, west and across
// the date line of a centre far from the equator).
TEST(ConvertLatlon, LatticeGivesThePointByPointValues) {
  constexpr int kNx = 40, kNy = 30;
  for (const int mode : {kEarthToRotated, kRotatedToEarth}) {
    std::vector<float> lon(kNx * kNy), lat(kNx * kNy), rlon(kNx * kNy), rlat(kNx * kNy);
    std::vector<float>& in_lon = mode == kEarthToRotated ? lon : rlon;
    std::vector<float>& in_lat = mode == kEarthToRotated ? lat : rlat;
    for (int j = 0; j < kNy; ++j)
      for (int i = 0; i < kNx; ++i) {
        in_lon[j * kNx + i] = -179.0f + 9.1f * i;
        in_lat[j * kNx + i] = -87.0f + 6.0f * j;
      }
    std::vector<float> plon = lon, plat = lat, prlon = rlon, prlat = rlat;
    convert_latlon_lattice(mode, kNx, kNy, lon, lat, rlon, rlat, 170.0f, 55.0f);
    convert_latlon(mode, kNx, kNy, plon, plat, prlon, prlat, 170.0f, 55.0f);
    for (std::size_t m = 0; m < lon.size(); ++m) {
      ASSERT_EQ(lon[m], plon[m]) << mode << " " << m;
      ASSERT_EQ(lat[m], plat[m]) << mode << " " << m;
      ASSERT_EQ(rlon[m], prlon[m]) << mode << " " << m;
      ASSERT_EQ(rlat[m], prlat[m]) << mode << " " << m;
    }
  }
}

// --- build_grid_geometry ---------------------------------------------------

constexpr double kD2r = 0.01745329238474369;

struct GridCase {
  GridSizes sizes;
  DomainAttributes domain;
  FrameScalars frame;
};

GridCase centred_setup(int nx, int ny) {
  GridCase s;
  s.sizes.nx = nx;
  s.sizes.ny = ny;
  s.domain.cen_lon = -75.0f;
  s.domain.cen_lat = 25.0f;
  s.domain.dx = 0.06f;
  s.domain.dy = 0.06f;
  s.frame.hlon1 = s.frame.hlon2 = 0.0f;
  return s;
}

// Places the grid by its first mass point, at rotated (rlon, rlat) about
// the domain's centre; HLON's second value differs from the first by
// `hlon_step`.
void place_first_point(GridCase& s, long double rlon, long double rlat, float hlon_step) {
  const Ref first = ref_to_earth(rlon, rlat, s.domain.cen_lon, s.domain.cen_lat);
  s.frame.hlon1 = float(first.lon);
  s.frame.hlat1 = float(first.lat);
  s.frame.hlon2 = s.frame.hlon1 + hlon_step;
}

// Unit vector of the rotated x direction at (rlon, rlat) in local earth
// (east, north) components, by a centred difference of the independent
// transform: these are cosa and sina.
std::pair<double, double> ref_grid_east(double rlon, double rlat, double lon0, double lat0) {
  const long double h = 1e-4L;
  const Ref a = ref_to_earth(rlon - h, rlat, lon0, lat0);
  const Ref b = ref_to_earth(rlon + h, rlat, lon0, lat0);
  const Ref c = ref_to_earth(rlon, rlat, lon0, lat0);
  const long double east = (b.lon - a.lon) * std::cos(c.lat * kRad);
  const long double north = b.lat - a.lat;
  const long double norm = std::sqrt(east * east + north * north);
  return {double(east / norm), double(north / norm)};
}

TEST(BuildGridGeometry, CentredGridWithoutFirstPointPosition) {
  const GridCase s = centred_setup(9, 7);
  GridGeometry g;
  build_grid_geometry(s.sizes, s.domain, s.frame, g);

  ASSERT_EQ(g.rlon.nx(), 9);
  ASSERT_EQ(g.rlon.ny(), 7);
  ASSERT_EQ(g.dx_m.size(), 7u);
  EXPECT_FLOAT_EQ(g.rlon(1, 1), -4.0f * 0.06f);  // -(nx - 1) / 2 * DX
  EXPECT_FLOAT_EQ(g.rlat(1, 1), -3.0f * 0.06f);
  EXPECT_NEAR(g.rlon(5, 4), 0.0f, 1e-7f);  // centre column and row
  EXPECT_NEAR(g.rlat(5, 4), 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(g.rlon(9, 2), 4.0f * 0.06f);
  EXPECT_FLOAT_EQ(g.rlat(3, 7), 3.0f * 0.06f);

  // The domain centre point lies at the centre, with unrotated winds.
  EXPECT_NEAR(g.xx(5, 4), -75.0f, 1e-5f);
  EXPECT_NEAR(g.yy(5, 4), 25.0f, 1e-5f);
  EXPECT_NEAR(g.cosa(5, 4), 1.0f, 1e-6f);
  EXPECT_NEAR(g.sina(5, 4), 0.0f, 1e-6f);

  // 0.06 degrees of the earth radius 6371220 m: 6671.70... m.
  const double spacing = 0.06 * kPiL / 180.0L * 6371220.0L;
  EXPECT_NEAR(g.dy_m, spacing, 1e-3);
  EXPECT_NEAR(g.row_dx_m(4), spacing, 1e-3);
  EXPECT_NEAR(g.row_dx_m(1), spacing * std::cos(0.18 * kPiL / 180.0L), 1e-3);
}

// A larger grid checked at corners and inside against the independent
// transform: earth coordinates, wind-rotation coefficients and row spacings.
TEST(BuildGridGeometry, MatchesIndependentGeometry) {
  GridCase s = centred_setup(201, 151);
  s.domain.dx = s.domain.dy = 0.2f;  // 40 by 30 degrees
  GridGeometry g;
  build_grid_geometry(s.sizes, s.domain, s.frame, g);
  const std::pair<int, int> points[] = {{1, 1}, {201, 1}, {1, 151}, {201, 151}, {37, 120}, {160, 20}};
  for (const auto& [i, j] : points) {
    const double rlon = (i - 101) * 0.2, rlat = (j - 76) * 0.2;
    EXPECT_NEAR(g.rlon(i, j), rlon, 1e-4) << i << " " << j;
    EXPECT_NEAR(g.rlat(i, j), rlat, 1e-4) << i << " " << j;
    const Ref e = ref_to_earth(rlon, rlat, -75.0L, 25.0L);
    EXPECT_NEAR(g.xx(i, j), double(e.lon), 2e-4) << i << " " << j;
    EXPECT_NEAR(g.yy(i, j), double(e.lat), 2e-4) << i << " " << j;
    const auto [cosa, sina] = ref_grid_east(rlon, rlat, -75.0, 25.0);
    EXPECT_NEAR(g.cosa(i, j), cosa, 2e-5) << i << " " << j;
    EXPECT_NEAR(g.sina(i, j), sina, 2e-5) << i << " " << j;
    EXPECT_NEAR(g.row_dx_m(j), 0.2 * kPiL / 180.0L * 6371220.0L * std::cos(rlat * kPiL / 180.0L),
                0.05)
        << j;
  }
  // East of the centre in the northern hemisphere the rotated x axis
  // points south of east.
  EXPECT_LT(g.sina(160, 76), -0.05f);
}

// With a first mass point position the grid starts at its rotated
// position snapped to the spacing: rotated longitude -15.02 with DX 0.06 is
// -250.33 spacings, so rlon(1,1) = -250 * DX; rotated latitude -10.01 is
// -166.83 spacings, so rlat(1,1) = -167 * DY.
TEST(BuildGridGeometry, FirstPointSnappedToSpacing) {
  GridCase s = centred_setup(11, 9);
  place_first_point(s, -15.02L, -10.01L, 0.12f);
  GridGeometry g;
  build_grid_geometry(s.sizes, s.domain, s.frame, g);
  EXPECT_EQ(g.rlon(1, 1), -250.0f * 0.06f);
  EXPECT_EQ(g.rlat(1, 1), -167.0f * 0.06f);
  EXPECT_EQ(g.rlon(11, 9), 10.0f * 0.06f + -250.0f * 0.06f);
  EXPECT_EQ(g.rlat(11, 9), 8.0f * 0.06f + -167.0f * 0.06f);
}

// The frame loop reuses one geometry: a later frame rewrites every member
// as a fresh build would, and a size change resizes.
TEST(BuildGridGeometry, ReusedGeometryMatchesFreshBuild) {
  GridCase s = centred_setup(9, 7);
  GridGeometry reused;
  build_grid_geometry(s.sizes, s.domain, s.frame, reused);
  reused.u10e.fill(3.0f);
  reused.v10e.fill(4.0f);

  s.domain.cen_lon = 120.0f;
  s.domain.cen_lat = -12.0f;
  place_first_point(s, -1.0L, 2.0L, 0.1f);
  build_grid_geometry(s.sizes, s.domain, s.frame, reused);
  GridGeometry fresh;
  build_grid_geometry(s.sizes, s.domain, s.frame, fresh);

  for (auto member : {&GridGeometry::rlon, &GridGeometry::rlat, &GridGeometry::xx,
                      &GridGeometry::yy, &GridGeometry::cosa, &GridGeometry::sina,
                      &GridGeometry::u10e, &GridGeometry::v10e}) {
    const Field2& a = reused.*member;
    const Field2& b = fresh.*member;
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t m = 0; m < a.size(); ++m) ASSERT_EQ(a.data()[m], b.data()[m]) << m;
  }
  EXPECT_EQ(reused.dx_m, fresh.dx_m);
  EXPECT_EQ(reused.dy_m, fresh.dy_m);
  EXPECT_EQ(reused.u10e(1, 1), 0.0f);

  s.sizes.nx = 13;
  s.sizes.ny = 11;
  build_grid_geometry(s.sizes, s.domain, s.frame, reused);
  EXPECT_EQ(reused.sina.nx(), 13);
  EXPECT_EQ(reused.v10e.ny(), 11);
  EXPECT_EQ(reused.dx_m.size(), 11u);
}

// A run without products builds only the lattice; the storm steps work out
// the points they read from it. Every point must come out bit for bit as
// the arrays hold it, on a centred grid and on one placed by its first
// point, and the spacings must be those of the full build.
TEST(BuildGridGeometry, LatticeOnlyGivesTheArraysValues) {
  GridCase centred = centred_setup(61, 47);
  centred.domain.dx = centred.domain.dy = 0.7f;  // wide enough for every inverse's branch
  GridCase placed = centred_setup(23, 19);
  placed.domain.cen_lon = 150.0f;
  placed.domain.cen_lat = -30.0f;
  place_first_point(placed, -8.3L, 6.1L, 0.1f);
  for (const GridCase& s : {centred, placed}) {
    GridGeometry full, lattice;
    build_grid_geometry(s.sizes, s.domain, s.frame, full);
    build_grid_geometry(s.sizes, s.domain, s.frame, lattice, GeometryExtent::LatticeOnly);
    for (const Field2* f : {&lattice.rlon, &lattice.rlat, &lattice.xx, &lattice.yy,
                            &lattice.cosa, &lattice.sina, &lattice.u10e, &lattice.v10e})
      EXPECT_TRUE(f->empty());
    EXPECT_EQ(lattice.dx_m, full.dx_m);
    EXPECT_EQ(lattice.dy_m, full.dy_m);
    for (int j = 1; j <= s.sizes.ny; ++j) {
      for (int i = 1; i <= s.sizes.nx; ++i) {
        ASSERT_EQ(lattice.rotated_lon_at(i), full.rlon(i, j)) << i << " " << j;
        ASSERT_EQ(lattice.rotated_lat_at(j), full.rlat(i, j)) << i << " " << j;
        const EarthPoint e = lattice.earth_at(i, j);
        ASSERT_EQ(e.lon, full.xx(i, j)) << i << " " << j;
        ASSERT_EQ(e.lat, full.yy(i, j)) << i << " " << j;
        const WindRotation r = lattice.wind_rotation_at(i, j);
        ASSERT_EQ(r.cosa, full.cosa(i, j)) << i << " " << j;
        ASSERT_EQ(r.sina, full.sina(i, j)) << i << " " << j;
      }
    }
  }
}

}  // namespace
}  // namespace tevanor
