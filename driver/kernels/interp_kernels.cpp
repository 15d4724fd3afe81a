#include "interp_kernels.hpp"

#include <xmmintrin.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

#include "float_select.hpp"
#include "stop.hpp"

namespace tevanor {

namespace {

constexpr float kMostNegative = -std::numeric_limits<float>::max();
constexpr float kRelativeHumidityCap = 100.0f;
// Clamps of at least this many values run on the threads.
constexpr std::ptrdiff_t kParallelClamp = std::ptrdiff_t{1} << 18;
// Values a clamp takes at a time.
constexpr std::ptrdiff_t kClampLanes = 4;

// Linear weights of the points one third and two thirds of the way.
constexpr float kTwoThirds = 0.6666667f;

// Cubic Lagrange weights through four equally spaced points, at offsets 1/3
// (W1) and 2/3 (W2) between the two middle points.
constexpr Weights4 kWeightsOneThird = {-5.0f / 81.0f, 60.0f / 81.0f, 30.0f / 81.0f,
                                       -4.0f / 81.0f};
constexpr Weights4 kWeightsTwoThirds = {-4.0f / 81.0f, 30.0f / 81.0f, 60.0f / 81.0f,
                                        -5.0f / 81.0f};

float largest(float a, float b) { return std::max(a, b); }

// Holds s to the interval between a and b, by the min and max
// instructions (a denormal bound or sum held to comes out as a zero).
float held_between(float s, float a, float b) {
  const float upper = min_of(s, max_of(a, b));
  return max_of(upper, min_of(a, b));
}

// Four values and their weights, summed from 0 in order.
float weighted_sum(float b1, float b2, float b3, float b4, const Weights4& w) {
  float s = 0.0f;
  s = s + b1 * w[0];
  s = s + b2 * w[1];
  s = s + b3 * w[2];
  s = s + b4 * w[3];
  return s;
}

bool group_undefined(float b1, float b2, float b3, float b4, float undef) {
  float m = kMostNegative;
  m = largest(m, b1);
  m = largest(m, b2);
  m = largest(m, b3);
  m = largest(m, b4);
  return m == undef;
}

// The two new points of a first or last interval, from its two end points.
void linear_step(float b2, float b3, float undef, float& one_third, float& two_thirds) {
  if (largest(largest(kMostNegative, b2), b3) == undef) {
    one_third = undef;
    two_thirds = undef;
    return;
  }
  one_third = b3 * kOneThird + b2 * kTwoThirds;
  two_thirds = b3 * kTwoThirds + b2 * kOneThird;
}

// The two new points of an interior interval b2..b3.
void cubic_step(float b1, float b2, float b3, float b4, float undef, float& one_third,
                float& two_thirds) {
  if (group_undefined(b1, b2, b3, b4, undef)) {
    one_third = undef;
    two_thirds = undef;
    return;
  }
  one_third = held_between(weighted_sum(b1, b2, b3, b4, kWeightsOneThird), b2, b3);
  two_thirds = held_between(weighted_sum(b1, b2, b3, b4, kWeightsTwoThirds), b2, b3);
}

// Pass along y: the target rows of every source column, for one level.
// Rows are visited interval by interval and, within a row, column by
// column, so that both arrays are walked x fastest.
void refine_columns(const float* src, float* dst, float undef, std::int64_t nxo,
                    std::int64_t nxi, std::int64_t nyi) {
  auto s = [&](std::int64_t i, std::int64_t j) { return src[(i - 1) + nxi * (j - 1)]; };
  auto d = [&](std::int64_t i, std::int64_t j) -> float& {
    return dst[(3 * i - 3) + nxo * (j - 1)];
  };
  for (std::int64_t i = 1; i <= nxi; ++i) d(i, 3 * nyi - 2) = s(i, nyi);
  if (nyi < 2) return;
  for (const std::int64_t m : {std::int64_t{1}, nyi - 1}) {
    for (std::int64_t i = 1; i <= nxi; ++i) {
      const float b2 = s(i, m), b3 = s(i, m + 1);
      d(i, 3 * m - 2) = b2;
      linear_step(b2, b3, undef, d(i, 3 * m - 1), d(i, 3 * m));
    }
  }
  for (std::int64_t j = 2; j <= nyi - 2; ++j) {
    for (std::int64_t i = 1; i <= nxi; ++i) {
      const float b1 = s(i, j - 1), b2 = s(i, j), b3 = s(i, j + 1), b4 = s(i, j + 2);
      d(i, 3 * j - 2) = b2;
      cubic_step(b1, b2, b3, b4, undef, d(i, 3 * j - 1), d(i, 3 * j));
    }
  }
}

// Pass along x on one target row: the points at columns 3i - 2 are the old
// points.
void refine_row(float* row, float undef, std::int64_t nxi) {
  if (nxi < 2) return;
  auto old = [row](std::int64_t i) { return row[3 * i - 3]; };
  for (const std::int64_t m : {std::int64_t{1}, nxi - 1})
    linear_step(old(m), old(m + 1), undef, row[3 * m - 2], row[3 * m - 1]);
  for (std::int64_t i = 2; i <= nxi - 2; ++i)
    cubic_step(old(i - 1), old(i), old(i + 1), old(i + 2), undef, row[3 * i - 2],
               row[3 * i - 1]);
}

// values[m] = op(values[m], beside[m]) for m in [0, n), op working lane by
// lane on __m128: four values at a time (on the threads for a long clamp),
// then the last ones one at a time in the low lane, so that every value
// gets the same instructions wherever it lies. A clamp of one array passes
// it as `beside` too.
template <class Op>
void clamp_in_lanes(float* values, const float* beside, std::ptrdiff_t n, Op op) {
  const std::ptrdiff_t blocks = n / kClampLanes;
#pragma omp parallel for schedule(static) if (n >= kParallelClamp)
  for (std::ptrdiff_t b = 0; b < blocks; ++b) {
    const std::ptrdiff_t m = b * kClampLanes;
    _mm_storeu_ps(values + m, op(_mm_loadu_ps(values + m), _mm_loadu_ps(beside + m)));
  }
  for (std::ptrdiff_t m = blocks * kClampLanes; m < n; ++m)
    _mm_store_ss(values + m, op(_mm_load_ss(values + m), _mm_load_ss(beside + m)));
}

[[noreturn]] void refuse_sizes(std::int64_t nxo, std::int64_t nyo, std::int64_t nxi,
                               std::int64_t nyi, std::int64_t nz, const char* reason) {
  fail_run("tevanor: cannot refine " + std::to_string(nxi) + " x " + std::to_string(nyi) +
           " x " + std::to_string(nz) + " points into " + std::to_string(nxo) + " x " +
           std::to_string(nyo) + ": " + reason);
}

}  // namespace

void cubic_interpo(float& out, const Stencil& f, const Weights4& wx, const Weights4& wy,
                   float undef) {
  auto F = [&f](int i, int j) { return f[static_cast<std::size_t>((i - 1) + 4 * (j - 1))]; };
  Weights4 t{};
  for (int i = 1; i <= 4; ++i) {
    if (group_undefined(F(i, 1), F(i, 2), F(i, 3), F(i, 4), undef)) {
      t[i - 1] = undef;
    } else {
      t[i - 1] = held_between(weighted_sum(F(i, 1), F(i, 2), F(i, 3), F(i, 4), wy), F(i, 2),
                              F(i, 3));
    }
  }
  if (group_undefined(t[0], t[1], t[2], t[3], undef)) {
    out = undef;
    return;
  }
  out = held_between(weighted_sum(t[0], t[1], t[2], t[3], wx), t[1], t[2]);
}

void refine_grid3x(std::span<const float> src, std::span<float> dst, float undef,
                   std::int32_t nxo, std::int32_t nyo, std::int32_t nxi, std::int32_t nyi,
                   std::int32_t nz) {
  const std::int64_t in_x = nxi, in_y = nyi, out_x = nxo, out_y = nyo, levels = nz;
  if (in_x < 1 || in_y < 1 || levels < 0) refuse_sizes(out_x, out_y, in_x, in_y, levels, "no points");
  if (out_x != 3 * in_x - 2 || out_y != 3 * in_y - 2)
    refuse_sizes(out_x, out_y, in_x, in_y, levels, "the target is not threefold");
  const std::size_t in_plane = static_cast<std::size_t>(in_x * in_y);
  const std::size_t out_plane = static_cast<std::size_t>(out_x * out_y);
  if (src.size() != in_plane * static_cast<std::size_t>(levels) ||
      dst.size() != out_plane * static_cast<std::size_t>(levels))
    refuse_sizes(out_x, out_y, in_x, in_y, levels, "the arrays do not match the sizes");
  for (std::int64_t k = 0; k < levels; ++k) {
    const float* s = src.data() + k * in_plane;
    float* d = dst.data() + k * out_plane;
    refine_columns(s, d, undef, out_x, in_x, in_y);
    for (std::int64_t jf = 0; jf < out_y; ++jf) refine_row(d + jf * out_x, undef, in_x);
  }
}

bool is_non_negative_plane(std::span<const int> table, int plane) {
  return std::find(table.begin(), table.end(), plane) != table.end();
}

void clamp_non_negative(std::span<float> values) {
  // values < 0 ? 0 : values, a select: a denormal is kept.
  const __m128 zero = _mm_setzero_ps();
  clamp_in_lanes(values.data(), values.data(), static_cast<std::ptrdiff_t>(values.size()),
                 [zero](__m128 v, __m128) { return _mm_andnot_ps(_mm_cmplt_ps(v, zero), v); });
}

void clamp_relative_humidity(std::span<float> rh, float undef) {
  // rh != undef && cap < rh ? cap : rh, a select: a denormal is kept.
  const __m128 cap = _mm_set1_ps(kRelativeHumidityCap);
  const __m128 undefined = _mm_set1_ps(undef);
  clamp_in_lanes(rh.data(), rh.data(), static_cast<std::ptrdiff_t>(rh.size()),
                 [cap, undefined](__m128 v, __m128) {
                   const __m128 capped = _mm_and_ps(_mm_cmpneq_ps(v, undefined),
                                                    _mm_cmplt_ps(cap, v));
                   return _mm_or_ps(_mm_and_ps(capped, cap), _mm_andnot_ps(capped, v));
                 });
}

void clamp_dew_point(std::span<float> td, std::span<const float> tt) {
  if (td.size() != tt.size())
    fail_run("tevanor: cannot hold " + std::to_string(td.size()) +
             " dew points below " + std::to_string(tt.size()) + " temperatures");
  // std::min(td, tt) by the min instruction, as min_of.
  clamp_in_lanes(td.data(), tt.data(), static_cast<std::ptrdiff_t>(td.size()),
                 [](__m128 d, __m128 t) { return _mm_min_ps(t, d); });
}

}  // namespace tevanor
