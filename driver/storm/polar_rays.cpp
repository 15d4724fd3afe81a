#include "polar_rays.hpp"

#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "cpu_features.hpp"

namespace tevanor {

namespace {

// Lower grid index and fraction of a sample at offset `offset` (points)
// from `centre`. Rounding of the ring geometry can reach a little past the
// usable window; the index is kept where both neighbours are grid points.
void sample_index(float offset, int centre, int n, int& lower, float& fraction) {
  int base = static_cast<int>(offset);
  if (offset < 0.0f) base = base - 1;
  fraction = offset - static_cast<float>(base);
  lower = std::clamp(base + centre, 1, n - 1);
}

// The offsets of the four grid points about a sample whose lower
// neighbour is (i0, j0); the same for every field of the grid.
struct Corners {
  Corners(const Field2& f, int i0, int j0)
      : c00(f.index(i0, j0)), c10(f.index(i0 + 1, j0)), c01(f.index(i0, j0 + 1)),
        c11(f.index(i0 + 1, j0 + 1)) {}
  std::size_t c00, c10, c01, c11;
};

float bilinear(const float* f, const Corners& at, float fx, float fy) {
  return fx * (fy * f[at.c11] + (1.0f - fy) * f[at.c10]) +
         (1.0f - fx) * (fy * f[at.c01] + (1.0f - fy) * f[at.c00]);
}

// Rings first..last, worked out ring after ring in passes that the
// processor runs on several rings at once.
void sample_rings(const RayGrid& g, float st, float ct, int first, int last, int wind_last,
                  bool pressure, RaySamples& ray) {
  for (int m = first; m <= last; ++m) ray.y[m] = static_cast<float>(m) * st * kRingSpacing / g.dy_m;
  for (int m = first; m <= last; ++m) sample_index(ray.y[m], g.jc, g.ny, ray.j0[m], ray.fy[m]);
  for (int m = first; m <= last; ++m) {
    const float fy = ray.fy[m];
    const int j0 = ray.j0[m];
    const float dxs = 0.5f * ((1.0f - fy) * g.dx_m[j0 - 1] + g.dxc + fy * g.dx_m[j0]);
    ray.x[m] = static_cast<float>(m) * ct * kRingSpacing / dxs;
  }
  for (int m = first; m <= last; ++m) sample_index(ray.x[m], g.ic, g.nx, ray.i0[m], ray.fx[m]);
  if (pressure) {
    const float* p0 = g.p0->data();
    for (int m = first; m <= last; ++m)
      ray.p[m] = bilinear(p0, Corners(*g.p0, ray.i0[m], ray.j0[m]), ray.fx[m], ray.fy[m]);
  }
  const float *u10 = g.u10->data(), *v10 = g.v10->data();
  for (int m = first; m <= wind_last; ++m) {
    const Corners at(*g.u10, ray.i0[m], ray.j0[m]);
    ray.u[m] = bilinear(u10, at, ray.fx[m], ray.fy[m]);
    ray.v[m] = bilinear(v10, at, ray.fx[m], ray.fy[m]);
  }
  for (int m = first; m <= wind_last; ++m)
    ray.speed[m] = std::sqrt(ray.v[m] * ray.v[m] + ray.u[m] * ray.u[m]);
}

// The vector form of sample_index for eight offsets.
[[gnu::target("avx2")]] inline void sample_index_avx2(__m256 offset, __m256i centre, __m256i high,
                                                      __m256i& lower, __m256& fraction) {
  // A negative offset's mask is all ones, -1: the base one lower.
  const __m256i negative = _mm256_castps_si256(_mm256_cmp_ps(offset, _mm256_setzero_ps(), _CMP_LT_OQ));
  const __m256i base = _mm256_add_epi32(_mm256_cvttps_epi32(offset), negative);
  fraction = _mm256_sub_ps(offset, _mm256_cvtepi32_ps(base));
  lower = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(base, centre), _mm256_set1_epi32(1)),
                           high);
}

// Values f[at[k]] (into `first`) and f[at[k] + 1] (into `next`) of eight
// lanes k, each pair in one load: the pairs are dealt, lanes 0, 1, 4, 5 and
// 2, 3, 6, 7, to two vectors whose even and odd elements the shuffles then
// gather (loads of two floats need no alignment of eight bytes).
[[gnu::target("avx2")]] inline void load_pairs(const float* f, const int* at, __m256& first,
                                               __m256& next) {
  // Lanes k and k + 1: f[at[k]], f[at[k] + 1], f[at[k + 1]], f[at[k + 1] + 1].
  const auto pair = [f, at](int k) {
    return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(f + at[k])),
                        reinterpret_cast<const __m64*>(f + at[k + 1]));
  };
  const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(pair(0)), pair(4), 1);
  const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(pair(2)), pair(6), 1);
  first = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  next = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

// bilinear() for eight samples: `at` holds the offset of each lower
// neighbour, `row` the offset from a point to the one north of it.
[[gnu::target("avx2")]] inline __m256 bilinear_avx2(const float* f, const int* at, int row,
                                                    __m256 fx, __m256 fy) {
  __m256 f00, f10, f01, f11;
  load_pairs(f, at, f00, f10);
  load_pairs(f + row, at, f01, f11);
  const __m256 gx = _mm256_sub_ps(_mm256_set1_ps(1.0f), fx);
  const __m256 gy = _mm256_sub_ps(_mm256_set1_ps(1.0f), fy);
  const __m256 east = _mm256_add_ps(_mm256_mul_ps(fy, f11), _mm256_mul_ps(gy, f10));
  const __m256 west = _mm256_add_ps(_mm256_mul_ps(fy, f01), _mm256_mul_ps(gy, f00));
  return _mm256_add_ps(_mm256_mul_ps(fx, east), _mm256_mul_ps(gx, west));
}

// Rings 1..8n of the ray (8n <= rings), eight at a time, each as
// sample_rings works it out, the wind in the blocks that hold a ring of
// 1..wind_rings; returns 8n. The fields share one shape, and point (i, j)
// lies (i - 1) + (j - 1) * row values after point (1, 1).
[[gnu::target("avx2")]] int sample_rings_avx2(const RayGrid& g, float st, float ct, int rings,
                                              int wind_rings, bool pressure, RaySamples& ray) {
  assert(!pressure || (g.p0->nx() == g.u10->nx() && g.p0->ny() == g.u10->ny()));
  assert(g.v10->nx() == g.u10->nx() && g.v10->ny() == g.u10->ny());
  const int row = static_cast<int>(g.u10->index(1, 2) - g.u10->index(1, 1));
  const __m256i row_v = _mm256_set1_epi32(row);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i jc = _mm256_set1_epi32(g.jc), ic = _mm256_set1_epi32(g.ic);
  const __m256i j_high = _mm256_set1_epi32(g.ny - 1), i_high = _mm256_set1_epi32(g.nx - 1);
  const __m256 st_v = _mm256_set1_ps(st), ct_v = _mm256_set1_ps(ct);
  const __m256 spacing = _mm256_set1_ps(kRingSpacing), dy_m = _mm256_set1_ps(g.dy_m);
  const __m256 dxc = _mm256_set1_ps(g.dxc), half = _mm256_set1_ps(0.5f);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const float* u10 = &(*g.u10)(1, 1);
  const float* v10 = &(*g.v10)(1, 1);
  const float* p0 = pressure ? &(*g.p0)(1, 1) : nullptr;
  const int end = rings / 8 * 8;
  for (int m = 1; m <= end; m += 8) {
    const __m256 mf = _mm256_cvtepi32_ps(_mm256_add_epi32(lanes, _mm256_set1_epi32(m)));
    const __m256 y = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(mf, st_v), spacing), dy_m);
    __m256i j0;
    __m256 fy;
    sample_index_avx2(y, jc, j_high, j0, fy);
    // dx_m[j0 - 1] and dx_m[j0].
    alignas(32) int rows_below[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(rows_below), _mm256_sub_epi32(j0, one));
    __m256 dx_below, dx_above;
    load_pairs(g.dx_m, rows_below, dx_below, dx_above);
    const __m256 gy = _mm256_sub_ps(_mm256_set1_ps(1.0f), fy);
    const __m256 dxs = _mm256_mul_ps(
        half, _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(gy, dx_below), dxc), _mm256_mul_ps(fy, dx_above)));
    const __m256 x = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(mf, ct_v), spacing), dxs);
    __m256i i0;
    __m256 fx;
    sample_index_avx2(x, ic, i_high, i0, fx);
    alignas(32) int at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                       _mm256_add_epi32(_mm256_sub_epi32(i0, one),
                                        _mm256_mullo_epi32(_mm256_sub_epi32(j0, one), row_v)));
    _mm256_storeu_ps(&ray.y[m], y);
    _mm256_storeu_ps(&ray.fy[m], fy);
    _mm256_storeu_ps(&ray.x[m], x);
    _mm256_storeu_ps(&ray.fx[m], fx);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&ray.j0[m]), j0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&ray.i0[m]), i0);
    if (pressure) _mm256_storeu_ps(&ray.p[m], bilinear_avx2(p0, at, row, fx, fy));
    if (m <= wind_rings) {
      const __m256 u = bilinear_avx2(u10, at, row, fx, fy);
      const __m256 v = bilinear_avx2(v10, at, row, fx, fy);
      _mm256_storeu_ps(&ray.u[m], u);
      _mm256_storeu_ps(&ray.v[m], v);
      _mm256_storeu_ps(&ray.speed[m],
                       _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(v, v), _mm256_mul_ps(u, u))));
    }
  }
  return end;
}

bool fits_int_offsets(const RayGrid& g, bool pressure) {
  constexpr auto kLimit = static_cast<std::size_t>(INT32_MAX);
  return g.u10->size() <= kLimit && g.v10->size() <= kLimit &&
         (!pressure || g.p0->size() <= kLimit);
}

}  // namespace

void sample_ray(const RayGrid& grid, float st, float ct, int rings, int wind_rings, bool pressure,
                RaySamples& ray, RayForm form) {
  static const bool avx2 = cpu_has_avx2();
  int done = 0;
  if (form == RayForm::Vector && avx2 && fits_int_offsets(grid, pressure))
    done = sample_rings_avx2(grid, st, ct, rings, wind_rings, pressure, ray);
  sample_rings(grid, st, ct, done + 1, rings, wind_rings, pressure, ray);
}

}  // namespace tevanor
