// What each product writes at one point, computed from a FrameModel by
// the products' formulas: vertical interpolation to pressure and height
// levels, the 4x4 monotone interpolation onto latlon grids, the threefold
// refinement of the basic product's source grid, the storm cylinder's
// bilinear sampling and the vertical-velocity histogram. Shares no code
// with the program.
//
// Header-only; used by the end-to-end value checks.
#pragma once

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <vector>

#include "reference_frame.hpp"

namespace tevanor::test::e2e {

inline constexpr float kPressureLevels[39] = {
    1000, 975, 950, 925, 900, 875, 850, 825, 800, 775, 750, 725, 700, 675, 650, 625, 600, 575, 550,
    525,  500, 475, 450, 425, 400, 375, 350, 325, 300, 275, 250, 225, 200, 175, 150, 125, 100,
    75,   55};
inline constexpr float kBasicLevels[20] = {1000, 950, 900, 850, 800, 750, 700, 650, 600, 550,
                                           500,  450, 400, 350, 300, 250, 200, 150, 100, 55};
inline constexpr float kHeightLevels[39] = {
    35,   100,  200,  400,  600,  800,  1000, 1200, 1500,  1800,  2100,  2400,  2700,
    3000, 3400, 3800, 4200, 4600, 5000, 5500, 6000, 6500,  7000,  7500,  8000,  8500,
    9000, 9750, 10500, 11250, 12000, 13000, 14000, 15000, 16000, 17000, 18000, 19000, 20000};

// Odd point count from a real: nint, then up to the next odd number.
inline int odd_size(float x) { return 2 * (nint(x) / 2) + 1; }

// First node of an n-point grid of spacing d centred near c, on multiples
// of d counted from `origin`.
inline float snapped_origin(int n, float d, float c, float origin) {
  return static_cast<float>(nint((c - origin) / d) - (n - 1) / 2) * d + origin;
}

// --- vertical interpolation (no extrapolation) ----------------------------

// Linear in pressure between the mid-layers that bracket P (pp decreases
// upward).
inline float at_pressure(const Field& f, const Field& pp, int i, int j, float p) {
  const int nz = pp.nl();
  if (p > pp(i, j, 1) || p <= pp(i, j, nz)) return kUndef;
  int k = 1;
  while (!(pp(i, j, k + 1) < p)) ++k;
  const float w = (p - pp(i, j, k + 1)) / (pp(i, j, k) - pp(i, j, k + 1));
  return (1.0f - w) * f(i, j, k + 1) + w * f(i, j, k);
}

// Linear in height between the mid-layers that bracket H (gh increases).
inline float at_height(const Field& f, const Field& gh, int i, int j, float h) {
  const int nz = gh.nl();
  if (h < gh(i, j, 1) || h >= gh(i, j, nz)) return kUndef;
  int k = 1;
  while (!(h < gh(i, j, k + 1))) ++k;
  const float w = (gh(i, j, k + 1) - h) / (gh(i, j, k + 1) - gh(i, j, k));
  return (1.0f - w) * f(i, j, k + 1) + w * f(i, j, k);
}

// The twelve height fields of one frame at every A-grid point.
struct HeightFields {
  explicit HeightFields(const FrameModel& m) {
    const Field* src[10] = {&m.uu, &m.vv, &m.ww, &m.tt, &m.td, &m.qt, &m.pp, &m.qq, &m.cw, &m.rh};
    Field* dst[10] = {&uu, &vv, &ww, &tt, &td, &qt, &pp, &qq, &cw, &rh};
    for (int f = 0; f < 10; ++f) {
      *dst[f] = Field(m.nx, m.ny, 39, kUndef);
      for (int l = 1; l <= 39; ++l)
        for (int j = 1; j <= m.ny; ++j)
          for (int i = 1; i <= m.nx; ++i)
            (*dst[f])(i, j, l) = at_height(*src[f], m.gh, i, j, kHeightLevels[l - 1]);
    }
    ux = vx = Field(m.nx, m.ny, 39, kUndef);
    for (int l = 1; l <= 39; ++l)
      for (int j = 2; j < m.ny; ++j)
        for (int i = 2; i < m.nx; ++i) {
          const float uw = uu(i - 1, j, l), ue = uu(i + 1, j, l), us = uu(i, j - 1, l),
                      un = uu(i, j + 1, l);
          const float vw = vv(i - 1, j, l), ve = vv(i + 1, j, l), vs = vv(i, j - 1, l),
                      vn = vv(i, j + 1, l);
          if (std::max({uw, ue, vs, vn}) < kUndef)
            ux(i, j, l) = (vn - vs) * 0.5f / m.dy_m + (ue - uw) * 0.5f / m.row_dx(j);
          if (std::max({vw, ve, us, un}) < kUndef)
            vx(i, j, l) = (us - un) * 0.5f / m.dy_m + (ve - vw) * 0.5f / m.row_dx(j);
        }
  }
  Field uu, vv, ww, tt, td, qt, pp, qq, cw, rh, ux, vx;
};

// --- the monotone 4x4 interpolation ---------------------------------------

inline std::array<float, 4> lagrange_weights(float t) {
  const float sixth = 0.16666667f;
  const float a = t - 1.0f, b = t - 2.0f, e = t * (t + 1.0f);
  return {0.0f - ((t * a) * b) * sixth, ((a * (t + 1.0f)) * b) * 0.5f, 0.0f - (b * e) * 0.5f,
          (a * e) * sixth};
}

// Weighted sum of four values held between the middle two; undefined when
// the largest of them is.
inline float monotone(const std::array<float, 4>& v, const std::array<float, 4>& w) {
  float largest = -FLT_MAX;
  for (float x : v) largest = std::max(largest, x);
  if (largest == kUndef) return kUndef;
  float s = 0.0f;
  for (int n = 0; n < 4; ++n) s = s + v[n] * w[n];
  return std::max(std::min(s, std::max(v[1], v[2])), std::min(v[1], v[2]));
}

// F(a, b), a along x, b along y.
template <class Value>
float cubic_4x4(Value value, const std::array<float, 4>& wx, const std::array<float, 4>& wy) {
  std::array<float, 4> columns{};
  for (int a = 0; a < 4; ++a)
    columns[a] = monotone({value(a, 0), value(a, 1), value(a, 2), value(a, 3)}, wy);
  return monotone(columns, wx);
}

// A regular rotated source grid: first point, spacings, sizes.
struct SourceGrid {
  float rlon1 = 0, rlat1 = 0, dx = 0, dy = 0;
  int nx = 0, ny = 0;
  float rlon(int i) const { return static_cast<float>(i - 1) * dx + rlon1; }
  float rlat(int j) const { return static_cast<float>(j - 1) * dy + rlat1; }
};

struct Stencil {
  bool inside = false;
  int c = 0, r = 0;
  std::array<float, 4> wx{}, wy{};
};

inline Stencil locate(const SourceGrid& g, float rx, float ry, int margin) {
  Stencil s;
  if (!(g.rlat(margin + 1) <= ry && ry < g.rlat(g.ny - margin) && g.rlon(margin + 1) <= rx &&
        rx < g.rlon(g.nx - margin)))
    return s;
  s.inside = true;
  s.c = static_cast<int>((rx - g.rlon(1)) / g.dx);
  s.r = static_cast<int>((ry - g.rlat(1)) / g.dy);
  s.wx = lagrange_weights((rx - g.rlon(s.c + 1)) / g.dx);
  s.wy = lagrange_weights((ry - g.rlat(s.r + 1)) / g.dy);
  return s;
}

// `value(i, j)` on the source grid interpolated at a located point.
template <class Value>
float interpolate(const Stencil& s, Value value) {
  if (!s.inside) return kUndef;
  return cubic_4x4([&](int a, int b) { return value(s.c + a, s.r + b); }, s.wx, s.wy);
}

// --- threefold refinement, one target point -------------------------------

inline constexpr float kThird = 0.33333334f, kTwoThirds = 0.6666667f;

// One new value between b2 and b3 of four neighbours b; `second` picks the
// point two thirds of the way. `linear` for the first and last interval.
inline float refined_between(const std::array<float, 4>& b, bool second, bool linear) {
  if (linear) {
    if (std::max(b[1], b[2]) == kUndef) return kUndef;
    return second ? b[2] * kTwoThirds + b[1] * kThird : b[2] * kThird + b[1] * kTwoThirds;
  }
  const std::array<float, 4> w1 = {-5.0f / 81.0f, 60.0f / 81.0f, 30.0f / 81.0f, -4.0f / 81.0f};
  const std::array<float, 4> w2 = {-4.0f / 81.0f, 30.0f / 81.0f, 60.0f / 81.0f, -5.0f / 81.0f};
  return monotone(b, second ? w2 : w1);
}

// Value at target index t (1-based) along a line of n old values old(m).
template <class Old>
float refine_line(int t, int n, Old old) {
  const int m = (t + 2) / 3;  // old point at or before t
  const int offset = t - (3 * m - 2);
  if (offset == 0) return old(m);
  const bool linear = m == 1 || m == n - 1;
  const std::array<float, 4> b = {linear ? 0.0f : old(m - 1), old(m), old(m + 1),
                                  linear ? 0.0f : old(m + 2)};
  return refined_between(b, offset == 2, linear);
}

// Point (I, J) of the threefold refinement of level k of an A-grid field:
// first along y on the old columns, then along x on every row.
inline float refined(const Field& f, int big_i, int big_j, int k = 1) {
  const int nx = f.nx(), ny = f.ny();
  auto column = [&](int i) {
    return refine_line(big_j, ny, [&](int j) { return f(i, j, k); });
  };
  return refine_line(big_i, nx, column);
}

// --- the 10 m wind and level winds turned earth-relative ------------------

inline float earth_u(float cosa, float sina, float u, float v) { return cosa * u - sina * v; }
inline float earth_v(float cosa, float sina, float u, float v) { return cosa * v + sina * u; }

}  // namespace tevanor::test::e2e
