// An independent model of the storm steps of one frame on the fields of
// the reference frame (reference_frame.hpp): the centre search from the
// previous position (first-guess move with the mean 10 m wind, the
// centroid passes over the five search radii, the choice of the radius
// that ends nearest the first guess, the window test), the intensity and
// structure (maximum wind and its radius, the polar grid of 1 nm rings,
// the peak mean tangential wind, the wind radii, the outermost closed
// isobar), and the lines the frame writes: the run summary, the track
// record, the ATCF records and the position record. Written from the
// formulas, point by point and in their written order, sharing no code
// with the program.
//
// Header-only; used by the end-to-end storm checks.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "reference_frame.hpp"

namespace tevanor::test::e2e {

// The position record a frame reads and writes.
struct StormPosition {
  // The minutes hold the model time of the frame that wrote the position; the next frame subtracts
  // it from its own time to get the elapsed time for the first-guess move.
  float lat = 0.0f, lon = 0.0f, minutes = 0.0f;
};

// The fix and structure of one frame; storm_frame fills it by running the centre search and then
// the structure steps on the same object.
struct StormModel {
  int i = 0, j = 0;
  float lon = 0.0f, lat = 0.0f, pmin = 0.0f, vmax = 0.0f;
  // Left unchanged by a first frame (model time 0), since only later frames run the radius search
  // that sets it.
  float search_radius = 0.0f;  // kept from frame to frame
  int pass_count = 0;          // likewise
  bool well_defined = false;
  float rmw = 0.0f, rvt = 0.0f;
  int vmax_kt = 0, pmin_mb = 0, rmw_nm = 0;
  // The quarter index q runs NE, SE, SW, NW, in the same order as the azimuth spans in wind_radii.
  int radii[3][4] = {};  // 34, 50, 64 kt by NE, SE, SW, NW
  // closed_isobar puts these defaults back before each search, so 1050 and 0 mean no closed isobar
  // was found.
  int poci = 1050, roci = 0;
};

namespace storm_detail {

// Truncates toward zero, so -1.5 gives -1; sample_polar subtracts one for negative offsets to get
// the floor.
inline int trunc_int(float x) { return static_cast<int>(x); }

// The fields and constants the storm steps read.
struct Frame {
  const FrameModel& m;
  const History& h;
  int nx() const { return m.nx; }
  int ny() const { return m.ny; }
  float dx() const { return h.dx; }
  float dy() const { return h.dy; }
};

struct Rect {
  int i_lo, i_hi, j_lo, j_hi;
};

// Clamps the box to the interior points 4..n-3, and the upper bound never falls below the lower.
// For example, ic = 5 with ni = 3 gives i_lo = 4, not 2, so the box is never empty.
inline Rect cut_box(const Frame& f, int ic, int jc, int ni, int nj) {
  Rect b;
  b.i_lo = std::max(ic - ni, 4);
  b.i_hi = std::max(b.i_lo, std::min(ic + ni, f.nx() - 3));
  b.j_lo = std::max(jc - nj, 4);
  b.j_hi = std::max(b.j_lo, std::min(jc + nj, f.ny() - 3));
  return b;
}

// The search box of radius r about (ic, jc) and its circle test.
struct Circle {
  Rect box;
  int ic, jc;
  float dx, dy, r;
  // Measures the distance in the history's grid units (dx, dy), not in metres, and includes points
  // lying exactly on the circle.
  bool holds(int i, int j) const {
    const float a = static_cast<float>(i - ic) * dx, b = static_cast<float>(j - jc) * dy;
    return a * a + b * b <= r * r;
  }
};

inline Circle circle(const Frame& f, int ic, int jc, float r) {
  // One extra point on each side keeps the whole circle inside the box before clamping; r = 2 with
  // dx = 0.5 gives ni = 5.
  const int ni = trunc_int(r / f.dx()) + 1, nj = trunc_int(r / f.dy()) + 1;
  return {cut_box(f, ic, jc, ni, nj), ic, jc, f.dx(), f.dy(), r};
}

inline void move_first_guess(const Frame& f, float previous_minutes, StormModel& s) {
  const FrameModel& m = f.m;
  // Seconds since the previous frame.
  const float dts = (m.xtime - previous_minutes) * 60.0f;
  // The averaging radius is 3 plus a term that grows with the elapsed time; 9000 s gives 9000 * 5
  // * 8.9928053e-6 + 3, about 3.405.
  const float rb = dts * 5.0f * 8.9928053e-6f + 3.0f;
  const Rect b = cut_box(f, s.i, s.j, nint(rb / f.dx()), nint(rb / f.dy()));
  float su = 0.0f, sv = 0.0f;
  for (int j = b.j_lo; j <= b.j_hi; ++j)
    for (int i = b.i_lo; i <= b.i_hi; ++i) {
      su = su + m.u10(i, j);
      sv = sv + m.v10(i, j);
    }
  // The count is at least 1 because cut_box never returns an empty box.
  const float n = static_cast<float>((b.j_hi - b.j_lo + 1) * (b.i_hi - b.i_lo + 1));
  const float ubar = su / n, vbar = sv / n;
  // The column shift divides by the row spacing in metres at the old row, since s.j changes only
  // on the next line; both indices are clamped to the interior.
  s.i = std::max(std::min(s.i + nint(ubar * dts / m.row_dx(s.j)), f.nx() - 3), 4);
  s.j = std::max(std::min(s.j + nint(vbar * dts / m.dy_m), f.ny() - 3), 4);
  s.lon = m.xx(s.i, s.j);
  s.lat = m.yy(s.i, s.j);
}

// Up to 11 centroid passes of radius r from (s.i, s.j); returns the passes
// that moved the centre.
inline int centroid_passes(const Frame& f, float r, StormModel& s) {
  const FrameModel& m = f.m;
  int p = 0;
  for (int pass = 0; pass < 11; ++pass) {
    const int ic = s.i, jc = s.j;
    const Circle c = circle(f, ic, jc, r);
    // Starts the extremes at the current centre, which cut_box and the clamps keep inside the box.
    float pmax = m.p0(ic, jc), pmin = m.p0(ic, jc);
    for (int j = c.box.j_lo; j <= c.box.j_hi; ++j)
      for (int i = c.box.i_lo; i <= c.box.i_hi; ++i)
        if (c.holds(i, j)) {
          pmax = std::max(pmax, m.p0(i, j));
          pmin = std::min(pmin, m.p0(i, j));
        }
    s.pmin = pmin;
    const float dp = pmax - pmin;
    // fr is a tenth of dp clamped to 0.1..8; dp = 5 gives fr = 0.5 and a threshold 2.5 above the
    // minimum, while any dp of 8 or more caps the threshold at 8 above it.
    const float fr = 0.1f * std::max(std::min(dp, 8.0f), 0.1f);
    const float pthr = std::min(fr * dp, 8.0f) + pmin;
    float sw = 0.0f, swi = 0.0f, swj = 0.0f, swx = 0.0f, swy = 0.0f;
    for (int j = c.box.j_lo; j <= c.box.j_hi; ++j)
      for (int i = c.box.i_lo; i <= c.box.i_hi; ++i) {
        if (!c.holds(i, j)) continue;
        // Only points below the threshold weigh, and deeper points weigh more.
        const float w = std::max(pthr - m.p0(i, j), 0.0f);
        sw = sw + w;
        swi = swi + w * static_cast<float>(i);
        swj = swj + w * static_cast<float>(j);
        swx = swx + w * m.xx(i, j);
        swy = swy + w * m.yy(i, j);
      }
    // Happens when no point lies below the threshold, for example a flat field where dp = 0 makes
    // pthr equal to pmin; the centre then stays where it is.
    if (sw == 0.0f) return p;
    // The grid centre is the rounded weighted index, while lon and lat are weighted means of the
    // coordinates, so they need not lie on a grid point.
    s.i = nint(swi / sw);
    s.lon = swx / sw;
    s.j = nint(swj / sw);
    s.lat = swy / sw;
    // Stops once a pass lands on the point it started from; p counts only the passes that moved.
    if (s.i == ic && s.j == jc) return p;
    ++p;
  }
  return p;
}

// The radii run in turn without resetting s, so each starts from where the previous one ended. The
// result whose end point lies nearest the first guess (gi, gj) is kept; a tie keeps the smaller
// radius because the test is strict.
inline void search_radii(const Frame& f, int gi, int gj, StormModel& s) {
  constexpr float kRadii[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
  StormModel kept;
  int kept_passes = 0;
  float kept_radius = 0.0f;
  for (int n = 0; n < 5; ++n) {
    const int p = centroid_passes(f, kRadii[n], s);
    // Squared distance in grid points.
    const int d = (s.j - gj) * (s.j - gj) + (s.i - gi) * (s.i - gi);
    const int dk = (kept.j - gj) * (kept.j - gj) + (kept.i - gi) * (kept.i - gi);
    if (n == 0 || d < dk) {
      kept = s;
      kept_passes = p;
      kept_radius = kRadii[n];
    }
  }
  // Copies back only the position, pressure, pass count and radius; all other fields of s are set
  // later by the structure steps.
  s.i = kept.i;
  s.j = kept.j;
  s.lon = kept.lon;
  s.lat = kept.lat;
  s.pmin = kept.pmin;
  s.pass_count = kept_passes;
  s.search_radius = kept_radius;
}

inline void search_centre(const Frame& f, const StormPosition& previous, StormModel& s) {
  const FrameModel& m = f.m;
  s.lat = previous.lat;
  s.lon = previous.lon;
  // Turns the previous earth position into rotated coordinates and then into 1-based grid indices
  // counted from point (1, 1).
  const LonLat r = earth_to_rotated(previous.lon, previous.lat, f.h.cen_lon, f.h.cen_lat);
  s.i = nint((r.lon - m.rlon(1, 1)) / f.dx()) + 1;
  s.j = nint((r.lat - m.rlat(1, 1)) / f.dy()) + 1;
  // A first frame (model time 0) does not move the first guess or search the radii, so its centre
  // stays at the previous position's grid point.
  if (m.xtime > 0.0f) move_first_guess(f, previous.minutes, s);
  const int gi = s.i, gj = s.j;
  // This minimum over radius 2 about the first guess is what a first frame reports; later frames
  // overwrite it with the pressure kept by search_radii.
  const Circle c = circle(f, gi, gj, 2.0f);
  s.pmin = m.p0(gi, gj);
  for (int j = c.box.j_lo; j <= c.box.j_hi; ++j)
    for (int i = c.box.i_lo; i <= c.box.i_hi; ++i)
      if (c.holds(i, j)) s.pmin = std::min(s.pmin, m.p0(i, j));
  if (m.xtime > 0.0f) search_radii(f, gi, gj, s);
  // The centre, widened by a 1.5-unit margin in points, must stay within the interior half-width
  // about the domain middle. For nx = 57 and dx = 0.5, ic = 29 and the margin is 3, so |i - 29|
  // may be at most 22.
  const int ic = (f.nx() + 1) / 2, jc = (f.ny() + 1) / 2;
  s.well_defined = std::abs(s.i - ic) + nint(1.5f / f.dx()) <= (f.nx() - 3) - ic &&
                   std::abs(s.j - jc) + nint(1.5f / f.dy()) <= (f.ny() - 3) - jc;
}

inline void max_wind(const Frame& f, StormModel& s) {
  const FrameModel& m = f.m;
  const int ic = s.i, jc = s.j;
  // The radius is the distance to the nearest interior edge, capped at 9, so the unclamped loops
  // below stay in 4..n-3.
  const float ry = static_cast<float>(std::min((f.ny() - 3) - jc, jc - 4)) * f.dy();
  const float rx = static_cast<float>(std::min((f.nx() - 3) - ic, ic - 4)) * f.dx();
  const float r = std::min(std::min(rx, ry), 9.0f);
  const int ni = nint(r / f.dx()), nj = nint(r / f.dy());
  float best = 0.0f, kept = 0.0f;
  for (int j = jc - nj; j <= jc + nj; ++j)
    for (int i = ic - ni; i <= ic + ni; ++i) {
      const float a = static_cast<float>(j - jc) * f.dy(), b = static_cast<float>(i - ic) * f.dx();
      if (!(a * a + b * b <= r * r)) continue;
      const float s2 = m.v10(i, j) * m.v10(i, j) + m.u10(i, j) * m.u10(i, j);
      // Compares squared speeds; a weaker point is skipped, and an equal one keeps the farther
      // distance.
      if (s2 < best) continue;
      // The east-west spacing is the mean of the spacing in metres at the centre row and at the
      // point's row.
      const float dxc = 0.5f * (m.row_dx(jc) + m.row_dx(j));
      const float x = static_cast<float>(i - ic) * dxc, y = static_cast<float>(j - jc) * m.dy_m;
      const float d2 = x * x + y * y;
      if (s2 > best) {
        best = s2;
        kept = d2;
      } else {
        kept = std::max(kept, d2);
      }
    }
  s.vmax = std::sqrt(best);
  const float rmw_m = std::sqrt(kept);
  s.rmw = rmw_m * 0.001f;
  // A maximum at or beyond the search half-width in columns is reported as radius 0.
  if (nint(rmw_m / m.row_dx(jc)) >= ni) s.rmw = 0.0f;
  s.pmin_mb = nint(s.pmin);
  // Rounds the speed converted from m/s to knots, and the radius converted from km to nautical
  // miles.
  s.vmax_kt = nint(s.vmax * 1.9438445f);
  s.rmw_nm = nint(s.rmw * 0.5399568f);
}

// The polar grid, azimuth k = 0..360 by ring m = 0..nr.
struct Polar {
  // Each field holds 361 azimuths by nr + 1 rings, stored azimuth-major; at() checks the bounds.
  int nr;
  std::vector<float> p, speed, vt;
  float& at(std::vector<float>& v, int k, int m) {
    return v.at(static_cast<std::size_t>(k) * (nr + 1) + m);
  }
};

// fx weighs column i0 + 1 and fy weighs row j0 + 1; fx = 0.25 with fy = 0 gives 0.25 f(i1, j0) +
// 0.75 f(i0, j0).
inline float bilinear(const Field& field, int i0, int j0, float fx, float fy) {
  const int i1 = i0 + 1, j1 = j0 + 1;
  return fx * (fy * field(i1, j1) + (1.0f - fy) * field(i1, j0)) +
         (1.0f - fx) * (fy * field(i0, j1) + (1.0f - fy) * field(i0, j0));
}

inline Polar sample_polar(const Frame& f, const StormModel& s, int nr) {
  const FrameModel& m = f.m;
  const int ic = s.i, jc = s.j;
  Polar g{nr, {}, {}, {}};
  const std::size_t size = static_cast<std::size_t>(361) * (nr + 1);
  g.p.assign(size, 0.0f);
  g.speed.assign(size, 0.0f);
  g.vt.assign(size, 0.0f);
  // alpha is the grid's rotation angle at the centre. It uses asin where |cosa| > 0.7071 (or pi
  // minus asin when cosa is negative) and otherwise acos, signed by sina. cosa 0.998 with sina
  // 0.058 gives about 0.058 rad.
  const float c = m.cosa(ic, jc), sn = m.sina(ic, jc);
  const float sigma = sn >= 0.0f ? 1.0f : -1.0f;
  float alpha;
  if (c > 0.70710677f)
    alpha = std::asin(sn);
  else if (c < -0.70710677f)
    alpha = static_cast<float>(sigma * kPiSingle - std::asin(static_cast<double>(sn)));
  else
    alpha = sigma * std::acos(c);
  // One degree in radians.
  const float dtheta = static_cast<float>(2.0 * kPiSingle / 360.0);
  for (int k = 1; k <= 360; ++k)
    for (int r = 1; r <= nr; ++r) {
      const float theta = static_cast<float>(k) * dtheta - alpha;
      // The ring radius r in nautical miles is turned into metres and then into a row offset.
      const float y = static_cast<float>(r) * std::sin(theta) * 1852.0f / m.dy_m;
      int j0 = trunc_int(y);
      // Floors negative offsets. An exact negative integer such as -2 gives j0 = -3 and fy = 1,
      // which picks the same value.
      if (y < 0.0f) j0 = j0 - 1;
      const float fy = y - static_cast<float>(j0);
      j0 = j0 + jc;
      // The east-west spacing is interpolated to the sample's row and averaged with the centre
      // row's spacing.
      const float dxs =
          0.5f * ((1.0f - fy) * m.row_dx(j0) + m.row_dx(jc) + fy * m.row_dx(j0 + 1));
      const float x = static_cast<float>(r) * std::cos(theta) * 1852.0f / dxs;
      int i0 = trunc_int(x);
      if (x < 0.0f) i0 = i0 - 1;
      const float fx = x - static_cast<float>(i0);
      i0 = i0 + ic;
      const float u = bilinear(m.u10, i0, j0, fx, fy), v = bilinear(m.v10, i0, j0, fx, fy);
      g.at(g.p, k, r) = bilinear(m.p0, i0, j0, fx, fy);
      g.at(g.speed, k, r) = std::sqrt(v * v + u * u) * 1.9438445f;
      // The counterclockwise tangential component about the centre.
      g.at(g.vt, k, r) = v * std::cos(theta) - u * std::sin(theta);
    }
  // Azimuth 0 copies azimuth 360, and ring 0 then gets the centre value, so point (0, 0) holds the
  // centre value too.
  for (int r = 0; r <= nr; ++r) g.at(g.p, 0, r) = g.at(g.p, 360, r);
  for (int k = 0; k <= 360; ++k) g.at(g.p, k, 0) = m.p0(ic, jc);
  for (int r = 0; r <= nr; ++r) g.at(g.speed, 0, r) = g.at(g.speed, 360, r);
  for (int k = 0; k <= 360; ++k)
    g.at(g.speed, k, 0) =
        std::sqrt(m.v10(ic, jc) * m.v10(ic, jc) + m.u10(ic, jc) * m.u10(ic, jc)) * 1.9438445f;
  for (int r = 0; r <= nr; ++r) g.at(g.vt, 0, r) = g.at(g.vt, 360, r);
  for (int k = 0; k <= 360; ++k) g.at(g.vt, k, 0) = 0.0f;
  return g;
}

// Averages azimuths 1..360 on rings 1..limit. The >= test lets the outer ring win ties, and if
// every mean is negative bm stays 0. A peak on the limit ring gives rvt 0, and a peak mean below 4
// m/s marks the storm as not well defined.
inline void tangential_wind(Polar& g, int limit, StormModel& s) {
  float best = 0.0f;
  int bm = 0;
  for (int r = 1; r <= limit; ++r) {
    float sum = 0.0f;
    for (int k = 1; k <= 360; ++k) sum = sum + g.at(g.vt, k, r);
    const float mean = sum / 360.0f;
    if (mean >= best) {
      best = mean;
      bm = r;
    }
  }
  s.rvt = static_cast<float>(bm) * 1852.0f * 0.001f;
  if (bm == limit) s.rvt = 0.0f;
  s.well_defined = s.well_defined && best >= 4.0f;
}

// For each threshold and quarter, takes the outermost ring at or above the threshold over the
// quarter's azimuths. Ring 0, the centre speed, counts as well. Reaching the limit ring gives 0,
// and ring n converts to n nm after rounding (1852 m times nm per metre).
inline void wind_radii(Polar& g, int limit, StormModel& s) {
  constexpr float kThresholds[] = {34.0f, 50.0f, 64.0f};
  // First and last azimuth of NE, SE, SW, NW, both included.
  constexpr int kSpan[4][2] = {{0, 90}, {270, 360}, {180, 270}, {90, 180}};
  for (int t = 0; t < 3; ++t)
    for (int q = 0; q < 4; ++q) {
      int radius = 0;
      for (int k = kSpan[q][0]; k <= kSpan[q][1]; ++k) {
        int last = 0;
        for (int r = 0; r <= limit; ++r)
          if (g.at(g.speed, k, r) >= kThresholds[t]) last = r;
        radius = std::max(radius, last);
      }
      if (radius == limit) radius = 0;
      s.radii[t][q] = nint(static_cast<float>(radius) * 1852.0f * 0.00053995679f);
    }
}

// Runs only on the full 900-ring grid. It tries each whole pressure from just above the centre
// value up to the lowest of the per-azimuth maxima, and never fewer than one value. A pressure
// counts as closed when every azimuth reaches it and its farthest first crossing is at most q
// times its nearest. The highest such pressure is kept, so with q = 1.75 and a nearest crossing at
// 100 the farthest may be at most 175.
inline void closed_isobar(Polar& g, float xtime, StormModel& s) {
  s.poci = 1050;
  s.roci = 0;
  const int nr = g.nr;
  if (nr != 900) return;
  const int p_first = trunc_int(g.at(g.p, 0, 0)) + 1;
  int p_last = 1050;
  for (int k = 1; k <= 360; ++k) {
    float highest = g.at(g.p, k, 0);
    for (int r = 1; r <= nr; ++r) highest = std::max(highest, g.at(g.p, k, r));
    p_last = std::min(p_last, trunc_int(highest));
  }
  p_last = std::max(p_last, p_first);
  const float q = xtime == 0.0f ? 2.25f : 1.75f;
  float roci = 0.0f;
  for (int p = p_first; p <= p_last; ++p) {
    int rmax = 0, rmin = nr + 1;
    bool closed = true;
    for (int k = 1; k <= 360 && closed; ++k) {
      int crossing = 0;
      for (int r = 1; r <= nr && crossing == 0; ++r)
        if (g.at(g.p, k, r) >= static_cast<float>(p)) crossing = r;
      if (crossing == 0) closed = false;
      rmax = std::max(rmax, crossing);
      rmin = std::min(rmin, crossing);
    }
    if (closed && static_cast<float>(rmax) <= static_cast<float>(rmin) * q) {
      s.poci = p;
      roci = static_cast<float>(rmax);
    }
  }
  // The ring of the farthest crossing, in nautical miles.
  s.roci = nint(roci * 1852.0f * 0.00053995679f);
}

// max_wind runs first because the polar grid and the ring limits depend on the final centre. nr is
// the distance to the nearest interior edge in whole nautical miles, capped at 900, and the wind
// steps use at most 600 rings.
inline void structure(const Frame& f, StormModel& s) {
  const FrameModel& m = f.m;
  max_wind(f, s);
  const int ic = s.i, jc = s.j;
  const int nr = std::min(
      {900,
       trunc_int(static_cast<float>(std::min((f.ny() - 3) - jc, jc - 4)) * m.dy_m / 1852.0f),
       trunc_int(static_cast<float>(std::min((f.nx() - 3) - ic, ic - 4)) * m.row_dx(jc) /
                 1852.0f)});
  Polar g = sample_polar(f, s, nr);
  const int limit = std::min(600, nr);
  tangential_wind(g, limit, s);
  wind_radii(g, limit, s);
  closed_isobar(g, m.xtime, s);
}

inline std::string format(const char* spec, double value) {
  char text[64];
  // Output beyond 63 characters is truncated.
  std::snprintf(text, sizeof text, spec, value);
  return text;
}
inline std::string format(const char* spec, int value) {
  char text[64];
  std::snprintf(text, sizeof text, spec, value);
  return text;
}

}  // namespace storm_detail

// The run settings the records show.
struct RecordSettings {
  int domain = 1;
  std::string basin = "AL", cyclone = "09", technique = "TEVA", start_date = "2024091000";
};

// A real as one free-format output piece: 7 significant digits in fixed
// form, right-justified in 11 columns, then 4 blanks (values of magnitude
// 0.1 to below 10^7 only).
inline std::string free_format_piece(float value) {
  // The exponent of the %.6e form sets the decimals to 6 - exponent, giving 7 significant digits.
  // 22.24940 has exponent 1 and prints as "   22.24940", while 150 has exponent 2 and prints as "
  // 150.0000".
  char text[64];
  std::snprintf(text, sizeof text, "%.6e", static_cast<double>(value));
  const int exponent = std::atoi(std::strchr(text, 'e') + 1);
  // Values whose rounded exponent falls outside -1..6 are refused; 9999999.5 rounds to
  // 1.000000e+07 and throws.
  if (exponent < -1 || exponent > 6) throw std::out_of_range("free-format piece");
  std::snprintf(text, sizeof text, "%11.*f    ", 6 - exponent, static_cast<double>(value));
  return text;
}

// One frame of the storm steps: the fix and structure, from the previous
// position; `fix` carries the search radius and pass count in.
inline StormPosition storm_frame(const FrameModel& m, const History& h,
                                 const StormPosition& previous, StormModel& fix) {
  const storm_detail::Frame f{m, h};
  // The search must come before the structure steps, which read the centre it leaves in fix.
  storm_detail::search_centre(f, previous, fix);
  storm_detail::structure(f, fix);
  return {fix.lat, fix.lon, m.xtime};
}

// The position record as written and as the next frame reads it back.
inline std::string position_record(const StormPosition& p) {
  return " " + free_format_piece(p.lat) + " " + free_format_piece(p.lon) + " " +
         free_format_piece(p.minutes) + "\n";
}
// Returns the values parsed back from the written text, so the next frame sees them rounded to 7
// significant digits.
inline StormPosition read_back(const StormPosition& p) {
  return {std::strtof(free_format_piece(p.lat).c_str(), nullptr),
          std::strtof(free_format_piece(p.lon).c_str(), nullptr),
          std::strtof(free_format_piece(p.minutes).c_str(), nullptr)};
}

inline int forecast_minutes(float xtime) { return nint(xtime); }

// The run summary lines of a frame (after its empty line).
inline std::vector<std::string> summary_lines(const FrameModel& m, const History& h,
                                              const StormModel& s, const RecordSettings& r) {
  using storm_detail::format;
  // 150 minutes gives hour 2 and minute 30.
  const int minutes = forecast_minutes(m.xtime), hour = minutes / 60;
  const auto f12 = [](float v) { return format("%12.5f", static_cast<double>(v)); };
  const int ic = (m.nx + 1) / 2, jc = (m.ny + 1) / 2;
  std::vector<std::string> lines = {
      " Processing Domain: " + format("%3d", r.domain),
      " Forecast Hour Min: " + format("%3d", hour) + format("%3d", minutes - 60 * hour)};
  // Inserted before the other lines only when the window test or the tangential wind test fails.
  if (!s.well_defined) lines.push_back(" Storm Center is NOT well defined !");
  // The same value is written in both columns.
  const float e = std::sqrt(h.dy * h.dy + h.dx * h.dx);
  for (const std::string& line :
       {" Storm Search R (deg) &  Iterations =" + f12(s.search_radius) +
            format("%6d", s.pass_count),
        " Max 10m Wind (m/s) & Min MSLP (mb) =" + f12(s.vmax) + f12(s.pmin),
        " Radii of Max Wind, Max Avg Vt (km) =" + f12(s.rmw) + f12(s.rvt),
        " Storm Center by Avg MSLP: lon, lat =" + f12(s.lon) + f12(s.lat),
        " Processed  Domain Center: lon, lat =" + f12(m.xx(ic, jc)) + f12(m.yy(ic, jc)),
        " Origin of  Rotated  Grid: lon, lat =" + f12(h.cen_lon) + f12(h.cen_lat),
        " Native E-Grid Resolution: lon, lat =" + f12(e) + f12(e),
        " Equiv. A-Grid Resolution: lon, lat =" + f12(h.dx) + f12(h.dy),
        " Equiv. A-Grid Dimensions:  X, Y, Z =" + format("%10d", m.nx) + format("%10d", m.ny) +
            format("%10d", m.nz)})
    lines.push_back(line);
  return lines;
}

// The flag column is 0 for a well-defined centre and 1 otherwise.
inline std::string track_line(const FrameModel& m, const StormModel& s, const RecordSettings& r) {
  using storm_detail::format;
  const int minutes = forecast_minutes(m.xtime), hour = minutes / 60;
  return format("%11d", std::atoi(r.start_date.c_str())) + format("%5d", hour) +
         format("%4d", minutes - 60 * hour) + format("%5d", s.well_defined ? 0 : 1) +
         format("%12.5f", static_cast<double>(s.lon)) +
         format("%10.5f", static_cast<double>(s.lat)) +
         format("%10.3f", static_cast<double>(s.pmin)) +
         format("%9.3f", static_cast<double>(s.vmax)) + "\n";
}

inline std::string atcf_lines(const FrameModel& m, const StormModel& s, const RecordSettings& r) {
  using storm_detail::format;
  // A centre that is not well defined writes no ATCF lines.
  if (!s.well_defined) return {};
  const int minutes = forecast_minutes(m.xtime), hour = minutes / 60;
  // The longitude is negated before rounding to tenths, so -72.89104 gives 729 followed by W.
  const int lat10 = nint(s.lat * 10.0f), lon10 = nint(0.0f - s.lon * 10.0f);
  constexpr int kThresholds[] = {34, 50, 64};
  std::string out;
  for (int t = 0; t < 3; ++t) {
    // The 34 kt line is always written; the 50 and 64 kt lines appear only when the rounded
    // maximum wind reaches them.
    if (s.vmax_kt < kThresholds[t] && t > 0) continue;
    // %3.2d pads minute 0 to " 00", which follows the comma.
    out += r.basin + ", " + r.cyclone + "," + format("%11d", std::atoi(r.start_date.c_str())) +
           "," + format("%3.2d", minutes - 60 * hour) + ", " + r.technique + "," +
           format("%4d", hour) + "," + format("%4d", lat10) + "N," + format("%5d", lon10) +
           "W," + format("%4d", s.vmax_kt) + "," + format("%5d", s.pmin_mb) + ", XX," +
           format("%4d", kThresholds[t]) + ", NEQ,";
    for (int q = 0; q < 4; ++q) out += format("%5d", s.radii[t][q]) + ",";
    out += format("%5d", s.poci) + "," + format("%5d", s.roci) + "," + format("%4d", s.rmw_nm) +
           "\n";
  }
  return out;
}

}  // namespace tevanor::test::e2e
