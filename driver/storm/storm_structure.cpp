#include "storm_structure.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fixed_format.hpp"
#include "physical_constants.hpp"
#include "polar_rays.hpp"

namespace tevanor {

namespace {

constexpr int kMargin = 3;  // points between the grid's edge and the usable window

constexpr int kMaxRings = 900;            // nint(1666800 / 1852)
constexpr int kAzimuths = 360;
constexpr int kTangentialRingLimit = 2 * kMaxRings / 3;  // rings of the mean-wind scan
constexpr float kVmaxRadiusCap = 9.0f;    // degrees
constexpr float kNmPerKm = 0.5399568f;
constexpr float kNmPerMetre = 0.00053995679f;
constexpr float kKmPerMetre = 0.001f;
constexpr float kWellDefinedVt = 4.0f;    // m/s
constexpr float kClosedRatio = 1.75f;
constexpr float kClosedRatioInitial = 2.25f;
constexpr float kRotationSwitch = 0.70710677f;

// Pressures are truncated to whole mb within this magnitude, so that an
// undefined value cannot overflow the isobar arithmetic.
constexpr float kPressureLimit = 1.0e8f;

std::int32_t trunc_pressure(float p) {
  if (std::isnan(p)) return 0;
  return static_cast<std::int32_t>(std::clamp(p, -kPressureLimit, kPressureLimit));
}

constexpr std::size_t kThresholds = kWindThresholdsKt.size();

// The polar analysis about the centre, azimuth k = 0..360 by ring m, kept
// as its scans read it: the sea-level pressure of rings 0..nr (rings
// fastest) when the closed-isobar search runs, else none; for each ring
// 1..wind_rings the sum of its tangential wind over azimuths 1..360, taken
// in azimuth order; and for each azimuth and wind threshold the last ring
// in 1..wind_rings whose wind (kt) reaches the threshold, 0 for none.
class PolarGrid {
 public:
  PolarGrid(int nr, int wind_rings, bool with_pressure)
      : nr_(nr),
        wind_rings_(wind_rings),
        p_(with_pressure ? static_cast<std::size_t>(kAzimuths + 1) * static_cast<std::size_t>(nr + 1)
                         : 0),
        vt_sum_(static_cast<std::size_t>(wind_rings + 1), 0.0f),
        last_reaching_(kAzimuths + 1) {}

  int nr() const { return nr_; }
  int wind_rings() const { return wind_rings_; }
  bool has_pressure() const { return !p_.empty(); }
  // The last ring any scan reads.
  int last_ring() const { return has_pressure() ? nr_ : wind_rings_; }

  float& p(int k, int m) { return p_[at(k, m)]; }
  float p(int k, int m) const { return p_[at(k, m)]; }
  float& vt_sum(int m) { return vt_sum_[ring(m)]; }
  float vt_sum(int m) const { return vt_sum_[ring(m)]; }
  std::array<int, kThresholds>& last_reaching(int k) { return last_reaching_[azimuth(k)]; }
  const std::array<int, kThresholds>& last_reaching(int k) const {
    return last_reaching_[azimuth(k)];
  }

 private:
  static std::size_t azimuth(int k) {
    assert(k >= 0 && k <= kAzimuths);
    return static_cast<std::size_t>(k);
  }
  std::size_t ring(int m) const {
    assert(m >= 1 && m <= wind_rings_);
    return static_cast<std::size_t>(m);
  }
  std::size_t at(int k, int m) const {
    assert(m >= 0 && m <= nr_);
    return azimuth(k) * static_cast<std::size_t>(nr_ + 1) + static_cast<std::size_t>(m);
  }

  int nr_, wind_rings_;
  std::vector<float> p_, vt_sum_;
  std::vector<std::array<int, kThresholds>> last_reaching_;
};

// Room between the centre and the nearer window edge, in points.
int room_x(const GridSizes& sizes, int ic) {
  return std::min((sizes.nx - kMargin) - ic, ic - (kMargin + 1));
}
int room_y(const GridSizes& sizes, int jc) {
  return std::min((sizes.ny - kMargin) - jc, jc - (kMargin + 1));
}

// The largest n <= ni for which a point n columns from the centre, in the
// row dj (degrees) from it, lies within the circle of squared radius r2;
// -1 when none does. The test grows with n, so the points within form one
// run of columns about the centre.
int circle_half_width(float dj, float dx, float r2, int ni) {
  int n = ni;
  while (n >= 0) {
    const float di = static_cast<float>(n) * dx;
    if (dj * dj + di * di <= r2) break;
    --n;
  }
  return n;
}

// Whether any of n points has a squared speed that is not below `best`
// (counted, so that the processor tests several points at once).
bool any_not_below(const float* u, const float* v, int n, float best) {
  int count = 0;
  for (int i = 0; i < n; ++i) count += v[i] * v[i] + u[i] * u[i] < best ? 0 : 1;
  return count > 0;
}

// Strongest 10 m wind within the largest circle that fits in the window
// (at most 9 degrees); a tie goes to the farther point.
void find_max_wind(const GridSizes& sizes, const DomainAttributes& domain,
                   const AGridFields& fields, const GridGeometry& geometry, StormFix& fix) {
  const int ic = fix.storm_i, jc = fix.storm_j;
  const float ry = static_cast<float>(room_y(sizes, jc)) * domain.dy;
  const float rx = static_cast<float>(room_x(sizes, ic)) * domain.dx;
  const float r = std::min(std::min(rx, ry), kVmaxRadiusCap);
  const int ni = nint(r / domain.dx);
  const int nj = nint(r / domain.dy);
  const float r2 = r * r;
  const float dxc_centre = geometry.row_dx_m(jc);

  float best = 0.0f, kept = 0.0f;
  for (int j = jc - nj; j <= jc + nj; ++j) {
    const float dj = static_cast<float>(j - jc) * domain.dy;
    const int half = circle_half_width(dj, domain.dx, r2, ni);
    if (half < 0) continue;
    const int first = ic - half, n = 2 * half + 1;
    const float* u_row = &fields.u10(first, j);
    const float* v_row = &fields.v10(first, j);
    // Most rows hold no point as strong as the strongest so far (nor an
    // undefined one, which counts as a tie): those change nothing.
    if (!any_not_below(u_row, v_row, n, best)) continue;
    const float dxc = 0.5f * (dxc_centre + geometry.row_dx_m(j));
    const float yj = static_cast<float>(j - jc) * geometry.dy_m;
    for (int i = first; i < first + n; ++i) {
      const float u = u_row[i - first], v = v_row[i - first];
      const float s2 = v * v + u * u;
      if (s2 < best) continue;
      const float xi = static_cast<float>(i - ic) * dxc;
      const float d2 = xi * xi + yj * yj;
      if (s2 > best) {
        best = s2;
        kept = d2;
      } else {
        kept = std::max(kept, d2);
      }
    }
  }

  fix.vmax = std::sqrt(best);
  const float rmw_m = std::sqrt(kept);
  fix.rmw = rmw_m * kKmPerMetre;
  if (nint(rmw_m / dxc_centre) >= ni) fix.rmw = 0.0f;
  fix.pmin_mb = nint(fix.pmin);
  fix.vmax_kt = nint(fix.vmax * kKnotsPerMs);
  fix.rmw_nm = nint(fix.rmw * kNmPerKm);
}

// Whole rings of one nautical mile between the centre and the nearer
// window edge, at most kMaxRings.
int ring_count(const GridSizes& sizes, const GridGeometry& geometry, int ic, int jc) {
  const int ny_rings =
      static_cast<int>(static_cast<float>(room_y(sizes, jc)) * geometry.dy_m / kRingSpacing);
  const int nx_rings = static_cast<int>(static_cast<float>(room_x(sizes, ic)) *
                                        geometry.row_dx_m(jc) / kRingSpacing);
  return std::max(std::min(std::min(kMaxRings, ny_rings), nx_rings), 0);
}

// Angle from earth east to grid east at the centre.
float rotation_angle(float c, float s) {
  const float sigma = s >= 0.0f ? 1.0f : -1.0f;
  if (c > kRotationSwitch) return std::asin(s);
  if (c < -kRotationSwitch)
    return static_cast<float>(static_cast<double>(sigma) * kPiDouble - std::asin(static_cast<double>(s)));
  return sigma * std::acos(c);
}

// The last of rings 1..rings whose speed reaches `threshold`, 0 for none.
int last_ring_reaching(const std::vector<float>& speed, int rings, float threshold) {
  int last = 0;
  for (int m = 1; m <= rings; ++m) last = speed[m] >= threshold ? m : last;
  return last;
}

// Samples azimuths 1..360 and rings 1 to the grid's last ring, then
// completes azimuth 0 (and ring 0 of the pressure).
void sample_polar_grid(const GridSizes& sizes, const AGridFields& fields,
                       const GridGeometry& geometry, int ic, int jc, PolarGrid& grid) {
  const int wind_rings = grid.wind_rings(), last_ring = grid.last_ring();
  const bool pressure = grid.has_pressure();
  const WindRotation rotation = geometry.wind_rotation_at(ic, jc);
  const float alpha = rotation_angle(rotation.cosa, rotation.sina);
  const float dtheta = static_cast<float>(2.0 * kPiDouble / kAzimuths);
  RayGrid rays;
  rays.nx = sizes.nx;
  rays.ny = sizes.ny;
  rays.ic = ic;
  rays.jc = jc;
  rays.dxc = geometry.row_dx_m(jc);
  rays.dy_m = geometry.dy_m;
  rays.dx_m = geometry.dx_m.data();
  rays.p0 = &fields.p0;
  rays.u10 = &fields.u10;
  rays.v10 = &fields.v10;
  RaySamples ray(last_ring);
  std::vector<float> speed(static_cast<std::size_t>(last_ring) + 1);

  for (int k = 1; k <= kAzimuths; ++k) {
    const float theta = static_cast<float>(k) * dtheta - alpha;
    const float st = std::sin(theta), ct = std::cos(theta);
    sample_ray(rays, st, ct, last_ring, wind_rings, pressure, ray);
    if (pressure)
      for (int m = 1; m <= last_ring; ++m) grid.p(k, m) = ray.p[m];
    for (int m = 1; m <= wind_rings; ++m)
      grid.vt_sum(m) = grid.vt_sum(m) + (ray.v[m] * ct - ray.u[m] * st);
    for (int m = 1; m <= wind_rings; ++m) speed[m] = ray.speed[m] * kKnotsPerMs;
    for (std::size_t t = 0; t < kThresholds; ++t)
      grid.last_reaching(k)[t] =
          last_ring_reaching(speed, wind_rings, static_cast<float>(kWindThresholdsKt[t]));
  }

  // Azimuth 0 is azimuth 360; ring 0 is the centre.
  grid.last_reaching(0) = grid.last_reaching(kAzimuths);
  if (pressure) {
    for (int m = 0; m <= grid.nr(); ++m) grid.p(0, m) = grid.p(kAzimuths, m);
    for (int k = 0; k <= kAzimuths; ++k) grid.p(k, 0) = fields.p0(ic, jc);
  }
}

// Ring of the peak azimuthal-mean tangential wind within rings 1..limit
// (a later ring wins a tie); completes well_defined.
void find_peak_tangential_wind(const PolarGrid& grid, int limit, StormFix& fix) {
  float best = 0.0f;
  int best_ring = 0;
  for (int m = 1; m <= limit; ++m) {
    const float mean = grid.vt_sum(m) / static_cast<float>(kAzimuths);
    if (mean >= best) {
      best = mean;
      best_ring = m;
    }
  }
  fix.rvt = static_cast<float>(best_ring) * kRingSpacing * kKmPerMetre;
  if (best_ring == limit) fix.rvt = 0.0f;
  fix.well_defined = fix.well_defined && best >= kWellDefinedVt;
}

// Largest over azimuths first_k..last_k of the last ring in 0..limit whose
// wind reaches threshold t (the centre, ring 0, when no other does); 0
// when that is the ring limit itself.
int quarter_radius(const PolarGrid& grid, int first_k, int last_k, int limit, std::size_t t) {
  int radius = 0;
  for (int k = first_k; k <= last_k; ++k) radius = std::max(radius, grid.last_reaching(k)[t]);
  return radius == limit ? 0 : radius;
}

std::int32_t rings_to_nm(int rings) {
  return nint(static_cast<float>(rings) * kRingSpacing * kNmPerMetre);
}

void find_wind_radii(const PolarGrid& grid, int limit, StormFix& fix) {
  struct QuarterSpan {
    Quarter quarter;
    int first_k, last_k;
  };
  constexpr QuarterSpan kSpans[] = {
      {kQuarterNE, 0, kAzimuths / 4},
      {kQuarterNW, kAzimuths / 4, kAzimuths / 2},
      {kQuarterSW, kAzimuths / 2, 3 * kAzimuths / 4},
      {kQuarterSE, 3 * kAzimuths / 4, kAzimuths},
  };
  for (const QuarterSpan& span : kSpans) {
    for (std::size_t t = 0; t < kThresholds; ++t)
      fix.wind_radii[t][span.quarter] =
          rings_to_nm(quarter_radius(grid, span.first_k, span.last_k, limit, t));
  }
}

// The highest whole-mb isobar that every azimuth crosses within the rings
// and whose crossing rings differ by at most the ratio limit. Only when the
// full kMaxRings fit in the window.
void find_outermost_closed_isobar(const PolarGrid& grid, float xtime, StormFix& fix) {
  fix.poci = kDefaultPoci;
  fix.roci = 0;
  const int nr = grid.nr();
  if (nr != kMaxRings) return;
  assert(grid.has_pressure());

  const std::int32_t p_first = trunc_pressure(grid.p(0, 0)) + 1;
  std::int32_t p_last = kDefaultPoci;
  for (int k = 1; k <= kAzimuths; ++k) {
    float highest = grid.p(k, 0);
    for (int m = 1; m <= nr; ++m) highest = std::max(highest, grid.p(k, m));
    p_last = std::min(p_last, trunc_pressure(highest));
  }
  p_last = std::max(p_last, p_first);
  const float ratio = xtime == 0.0f ? kClosedRatioInitial : kClosedRatio;

  // The first ring reaching an isobar never moves inwards as the isobar
  // rises, so each azimuth's search continues where the last one ended;
  // once an azimuth has no crossing, no higher isobar has one either.
  std::vector<int> crossing(kAzimuths + 1, 1);
  std::int32_t roci_rings = 0;
  for (std::int32_t p = p_first; p <= p_last; ++p) {
    const float isobar = static_cast<float>(p);
    int rmax = 0, rmin = nr + 1;
    for (int k = 1; k <= kAzimuths; ++k) {
      int& m = crossing[k];
      while (m <= nr && !(grid.p(k, m) >= isobar)) ++m;
      if (m > nr) {
        fix.roci = rings_to_nm(roci_rings);
        return;
      }
      rmax = std::max(rmax, m);
      rmin = std::min(rmin, m);
    }
    if (static_cast<float>(rmax) <= static_cast<float>(rmin) * ratio) {
      fix.poci = p;
      roci_rings = rmax;
    }
  }
  fix.roci = rings_to_nm(roci_rings);
}

}  // namespace

void analyse_storm_structure(const GridSizes& sizes, const DomainAttributes& domain,
                             const FrameScalars& frame, const AGridFields& fields,
                             const GridGeometry& geometry, StormFix& fix) {
  const int ic = fix.storm_i, jc = fix.storm_j;
  assert(ic >= kMargin + 1 && ic <= sizes.nx - kMargin);
  assert(jc >= kMargin + 1 && jc <= sizes.ny - kMargin);

  find_max_wind(sizes, domain, fields, geometry, fix);

  const int nr = ring_count(sizes, geometry, ic, jc);
  const int limit = std::min(kTangentialRingLimit, nr);
  // The pressure is read only by the closed-isobar search, which needs
  // every ring.
  PolarGrid grid(nr, limit, nr == kMaxRings);
  sample_polar_grid(sizes, fields, geometry, ic, jc, grid);

  find_peak_tangential_wind(grid, limit, fix);
  find_wind_radii(grid, limit, fix);
  find_outermost_closed_isobar(grid, frame.xtime, fix);
}

}  // namespace tevanor
