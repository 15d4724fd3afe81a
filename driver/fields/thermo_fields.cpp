// Derived thermodynamic fields and the sea-level pressure re-reduction.
#include "thermo_fields.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "behind_frame.hpp"
#include "exact_float_math.hpp"
#include "float_select.hpp"
#include "physical_constants.hpp"
#include "stop.hpp"
#include "undefined_value.hpp"

namespace tevanor {

namespace {

// Magnus formula: reference vapour pressure (mb) and the constants over
// water and over ice.
constexpr float kMagnusPressure = 6.1121f;
constexpr float kWaterA = 17.502f;
constexpr float kWaterB = 240.97f;  // K
constexpr float kIceA = 22.452f;
constexpr float kIceB = 272.55f;    // K

// Land smoothing of the re-reduced sea-level pressure.
constexpr int kSmoothingPasses = 20;
constexpr float kSmoothingCoefficient = 0.2f;  // 0.8 * 0.25

// Points a thread takes at a time where the work per point varies.
constexpr std::size_t kPointChunk = 16384;

// At most this many lifting passes find the condensation temperature.
constexpr int kLiftingPasses = 11;
// The parcel counts as saturated within this many kelvin of its dew point.
constexpr float kSaturationMargin = 0.1f;

// Dew point over water of vapour pressure e (mb). The Magnus formula tends
// to kFreezingPoint - kWaterB as e goes to zero; that limit is taken where
// e / kMagnusPressure is not a positive number, so that dry air (or a
// quotient the processor treats as zero) gives no infinity or NaN.
float water_dew_point(float e) {
  const float ratio = e / kMagnusPressure;
  if (!(ratio > 0.0f)) return -kWaterB + kFreezingPoint;
  const float x = std::log(ratio);
  return kWaterB * x / (kWaterA - x) + kFreezingPoint;
}

// Dew point over water, or frost point over ice below the reference vapour
// pressure, of vapour pressure e (mb); the ice formula's limit for e going
// to zero where e / kMagnusPressure is not a positive number.
float dew_or_frost_point(float e) {
  if (e == kMagnusPressure) return kFreezingPoint;
  const float ratio = e / kMagnusPressure;
  if (!(ratio > 0.0f)) return -kIceB + kFreezingPoint;
  const float x = std::log(ratio);
  if (e > kMagnusPressure) return kWaterB * x / (kWaterA - x) + kFreezingPoint;
  return kIceB * x / (kIceA - x) + kFreezingPoint;
}

void surface_air_temperature(AGridFields& f) {
  const std::size_t n = f.ts.size();
  const float* ths = f.THS.data();
  const float* ps = f.ps.data();
  float* ts = f.ts.data();
#pragma omp parallel for schedule(static)
  for (std::size_t m = 0; m < n; ++m) ts[m] = ths[m] * std::pow(0.001f * ps[m], kKappa);
}

void sea_only_fields(AGridFields& f) {
  std::copy(f.qs.data(), f.qs.data() + f.qs.size(), f.ssq.data());
  const std::size_t n = f.sm.size();
  const float* sm = f.sm.data();
  float* sst = f.sst.data();
  float* ssq = f.ssq.data();
  for (std::size_t m = 0; m < n; ++m) {
    if (sm[m] < 1.0f) {
      sst[m] = kUndefinedValue;
      ssq[m] = kUndefinedValue;
    }
  }
}

void negate(Field2& field) {
  for (float& v : field.span()) v = -v;
}

void flip_flux_signs(const SuppliedFields& supplied, AGridFields& f) {
  if (supplied.has(kTWBS)) negate(f.tw);
  if (supplied.has(kQWBS)) negate(f.qw);
}

// Column water and condensate (mm) and mid-layer heights (m), level by
// level so that every inner loop runs along x. Each thread takes the same
// points at every level (a static share of one count), so it sums its own
// columns in order and needs no other thread's values.
void column_water_and_heights(const GridSizes& sizes, const Field3& dp, AGridFields& f) {
  const float c1 = kDryGasConstant * 0.5f / kGravity;
  const float c2 = 100.0f / kGravity;
  const std::size_t n = f.qqh.size();
  std::vector<float> dz_below(n);  // half-layer thickness of the level below
  float* qqh = f.qqh.data();
  float* cwh = f.cwh.data();
  const float* zs = f.zs.data();
#pragma omp parallel
  for (int k = 1; k <= sizes.nz; ++k) {
    const float* qq = f.qq.level(k).data();
    const float* cw = f.cw.level(k).data();
    const float* tt = f.tt.level(k).data();
    const float* pp = f.pp.level(k).data();
    const float* dpk = dp.level(k).data();
    float* gh = f.gh.level(k).data();
    const float* gh_below = k > 1 ? f.gh.level(k - 1).data() : nullptr;
#pragma omp for schedule(static) nowait
    for (std::size_t m = 0; m < n; ++m) {
      if (k == 1) {
        qqh[m] = c2 * qq[m] * dpk[m];
        cwh[m] = c2 * cw[m] * dpk[m];
      } else {
        qqh[m] += c2 * qq[m] * dpk[m];
        cwh[m] += c2 * cw[m] * dpk[m];
      }
      const float dz = (qq[m] * kVirtualFactor + 1.0f) * c1 * tt[m] * dpk[m] / pp[m];
      gh[m] = k == 1 ? zs[m] + dz : gh_below[m] + dz_below[m] + dz;
      dz_below[m] = dz;
    }
  }
}

void hypsometric_reduction(AGridFields& f) {
  const std::size_t n = f.p0.size();
  const float* qq = f.qq.level(1).data();
  const float* tt = f.tt.level(1).data();
  const float* pp = f.pp.level(1).data();
  const float* gh = f.gh.level(1).data();
  float* p0 = f.p0.data();
#pragma omp parallel for schedule(static)
  for (std::size_t m = 0; m < n; ++m) {
    const float tv = (qq[m] * kVirtualFactor + 1.0f) * tt[m];
    const float tm = kLapseRate * 0.5f * gh[m] + tv;
    p0[m] = pp[m] * std::exp(kGravity * gh[m] / (kDryGasConstant * tm));
  }
}

// One pass: all Laplacians from the values before the pass, then the
// updates, over the interior points that are not sea.
void smoothing_pass(const Field2& sm, Field2& p0, Field2& w, int nx, int ny) {
#pragma omp parallel for schedule(static)
  for (int j = 2; j <= ny - 1; ++j) {
    for (int i = 2; i <= nx - 1; ++i) {
      if (sm(i, j) < 1.0f) {
        w(i, j) = p0(i, j + 1) + p0(i, j - 1) + p0(i + 1, j) + p0(i - 1, j) - 4.0f * p0(i, j);
      }
    }
  }
#pragma omp parallel for schedule(static)
  for (int j = 2; j <= ny - 1; ++j) {
    for (int i = 2; i <= nx - 1; ++i) {
      if (sm(i, j) < 1.0f) p0(i, j) += kSmoothingCoefficient * w(i, j);
    }
  }
}

void smooth_over_land(const GridSizes& sizes, AGridFields& f) {
  Field2 w;
  try {
    w.resize(sizes.nx, sizes.ny, 0.0f);
  } catch (const std::bad_alloc&) {
    fail_run("tevanor: cannot allocate the work array of the sea-level pressure smoothing");
  }
  for (int pass = 1; pass <= kSmoothingPasses; ++pass) {
    smoothing_pass(f.sm, f.p0, w, sizes.nx, sizes.ny);
  }
}

// The equivalent potential temperature in its steps. The parcel: its
// mixing ratio, vapour pressure and the exponent of its lifting; air
// without vapour has the potential temperature instead.
struct Parcel {
  float r = 0.0f, e0 = 0.0f, c = 0.0f;
  bool dry = false;
};

Parcel parcel_of(float p, float q) {
  Parcel parcel;
  parcel.r = q / (1.0f - q);
  parcel.e0 = parcel.r * p / (kGasConstantRatio + parcel.r);
  parcel.dry = !(parcel.e0 / kMagnusPressure > 0.0f);
  if (!parcel.dry) parcel.c = 1.0f / (kKappa * (1.0f - 0.245f * parcel.r));
  return parcel;
}

float potential_temperature(float p, float t0) { return t0 * std::pow(1000.0f / p, kKappa); }

// The parcel as it is lifted towards saturation.
struct Lifting {
  float e, t, tl;
};

// One lifting pass; false once the parcel is saturated (the pass's dew
// point is then the condensation temperature).
bool lift_once(const Parcel& parcel, float t0, Lifting& s) {
  s.tl = dew_or_frost_point(s.e);
  if (s.t - kSaturationMargin < s.tl) return false;
  s.e = parcel.e0 * std::exp(parcel.c * std::log(s.tl / t0));
  s.t = s.tl;
  return true;
}

float moist_equivalent_potential_temperature(float p, float r, float t0, float tl) {
  const float theta = t0 * std::pow((1000.0f + 1607.8f * r) / p, kKappa);
  const float theta1 = theta * std::exp((3132.9f - 2.37f * tl) * r / tl);
  return theta1 * std::exp(std::exp(14.3f * std::log(tl) + 1.62f * std::log(theta1) - 96.0f));
}

// Points taken together: each point's own steps in their own order, the
// points' passes interleaved, so that the processor works on the others
// while one waits for its exp or log.
constexpr std::size_t kLanes = 4;

void equivalent_potential_temperature_lanes(const float* p, const float* q, const float* t0,
                                            float* out) {
  Parcel parcel[kLanes];
  Lifting state[kLanes];
  bool lifting[kLanes];
  for (std::size_t l = 0; l < kLanes; ++l) {
    parcel[l] = parcel_of(p[l], q[l]);
    state[l] = {parcel[l].e0, t0[l], t0[l]};
    lifting[l] = !parcel[l].dry;
  }
  for (int pass = 1; pass <= kLiftingPasses; ++pass) {
    bool any = false;
    for (std::size_t l = 0; l < kLanes; ++l) {
      if (!lifting[l]) continue;
      lifting[l] = lift_once(parcel[l], t0[l], state[l]);
      any = any || lifting[l];
    }
    if (!any) break;
  }
  for (std::size_t l = 0; l < kLanes; ++l)
    out[l] = parcel[l].dry ? potential_temperature(p[l], t0[l])
                           : moist_equivalent_potential_temperature(p[l], parcel[l].r, t0[l],
                                                                    state[l].tl);
}

// Vector asked for, and the vector forms can run here.
bool runs_vectorised(FloatMath math) {
  return math == FloatMath::Vector && exact_float_math_vectorised();
}

// The same steps on whole vectors of points where the processor has AVX2
// and FMA: every float operation is the one-point function's, in its
// order, and exp, log and pow are the exact vector forms, so each point
// comes out bit for bit as alone. A block is kVectors vectors of eight
// points; a point that is dry or saturated leaves the lifting and keeps its
// values while the others go on.
constexpr int kVectors = 2;
constexpr std::size_t kVectorWidth = 8;
constexpr std::size_t kBlock = kVectors * kVectorWidth;

struct VectorParcel {
  __m256 r, e0, c, dry;  // dry: all bits set where the air has no vapour
};

struct VectorLifting {
  __m256 e, t, tl, lifting;  // lifting: all bits set while the point lifts
};

[[gnu::target("avx2,fma")]] inline __m256 vset(float v) { return _mm256_set1_ps(v); }

[[gnu::target("avx2,fma")]] inline __m256 select(__m256 mask, __m256 yes, __m256 no) {
  return _mm256_blendv_ps(no, yes, mask);
}

// !(v > 0), true for NaN as well.
[[gnu::target("avx2,fma")]] inline __m256 not_positive(__m256 v) {
  return _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_NGT_UQ);
}

// The mixing ratio r = q / (1 - q) and the vapour pressure r p / (r +
// kGasConstantRatio) (mb) of air at pressure p (mb) with humidity q.
struct VectorVapour {
  __m256 r, e;
};

[[gnu::target("avx2,fma")]] inline VectorVapour vector_vapour(__m256 p, __m256 q) {
  const __m256 r = _mm256_div_ps(q, _mm256_sub_ps(vset(1.0f), q));
  return {r, _mm256_div_ps(_mm256_mul_ps(r, p), _mm256_add_ps(r, vset(kGasConstantRatio)))};
}

// The ratio e / kMagnusPressure, where it is not a positive number, and its
// log (log 1 there: those points take their limit instead).
struct MagnusRatio {
  __m256 ratio, none, log;
};

[[gnu::target("avx2,fma")]] inline MagnusRatio magnus_ratio(__m256 e) {
  const __m256 ratio = _mm256_div_ps(e, vset(kMagnusPressure));
  const __m256 none = not_positive(ratio);
  return {ratio, none, exact_logf8(select(none, vset(1.0f), ratio))};
}

[[gnu::target("avx2,fma")]] VectorParcel vector_parcel_of(__m256 p, __m256 q) {
  VectorParcel parcel;
  const VectorVapour vapour = vector_vapour(p, q);
  parcel.r = vapour.r;
  parcel.e0 = vapour.e;
  parcel.dry = not_positive(_mm256_div_ps(parcel.e0, vset(kMagnusPressure)));
  const __m256 moisture = _mm256_sub_ps(vset(1.0f), _mm256_mul_ps(vset(0.245f), parcel.r));
  parcel.c = _mm256_div_ps(vset(1.0f), _mm256_mul_ps(vset(kKappa), moisture));
  return parcel;
}

// a * x / (b - x) + kFreezingPoint, the Magnus inversion, with the
// constants over water or over ice per point.
[[gnu::target("avx2,fma")]] inline __m256 magnus_point(__m256 a, __m256 b, __m256 x) {
  const __m256 quotient = _mm256_div_ps(_mm256_mul_ps(a, x), _mm256_sub_ps(b, x));
  return _mm256_add_ps(quotient, vset(kFreezingPoint));
}

[[gnu::target("avx2,fma")]] __m256 vector_dew_or_frost_point(__m256 e) {
  const MagnusRatio m = magnus_ratio(e);
  const __m256 above = _mm256_cmp_ps(e, vset(kMagnusPressure), _CMP_GT_OQ);
  __m256 point = magnus_point(select(above, vset(kWaterB), vset(kIceB)),
                              select(above, vset(kWaterA), vset(kIceA)), m.log);
  point = select(m.none, vset(-kIceB + kFreezingPoint), point);
  const __m256 at_reference = _mm256_cmp_ps(e, vset(kMagnusPressure), _CMP_EQ_OQ);
  return select(at_reference, vset(kFreezingPoint), point);
}

[[gnu::target("avx2,fma")]] void vector_lift_once(const VectorParcel& parcel, __m256 t0,
                                                  VectorLifting& s) {
  const __m256 tl = vector_dew_or_frost_point(s.e);
  s.tl = select(s.lifting, tl, s.tl);
  const __m256 saturated =
      _mm256_cmp_ps(_mm256_sub_ps(s.t, vset(kSaturationMargin)), tl, _CMP_LT_OQ);
  s.lifting = _mm256_andnot_ps(saturated, s.lifting);
  // Points that stop take exp(0 * ...) of log(1), which they do not keep.
  const __m256 ln = exact_logf8(select(s.lifting, _mm256_div_ps(tl, t0), vset(1.0f)));
  const __m256 power =
      exact_expf8(select(s.lifting, _mm256_mul_ps(parcel.c, ln), _mm256_setzero_ps()));
  s.e = select(s.lifting, _mm256_mul_ps(parcel.e0, power), s.e);
  s.t = select(s.lifting, tl, s.t);
}

[[gnu::target("avx2,fma")]] __m256 vector_equivalent_potential_temperature(
    __m256 p, __m256 t0, const VectorParcel& parcel, __m256 tl) {
  const __m256 moist_base =
      _mm256_div_ps(_mm256_add_ps(vset(1000.0f), _mm256_mul_ps(vset(1607.8f), parcel.r)), p);
  const __m256 dry_base = _mm256_div_ps(vset(1000.0f), p);
  const __m256 theta =
      _mm256_mul_ps(t0, exact_powf8(select(parcel.dry, dry_base, moist_base), kKappa));
  const __m256 latent =
      _mm256_mul_ps(_mm256_sub_ps(vset(3132.9f), _mm256_mul_ps(vset(2.37f), tl)), parcel.r);
  const __m256 theta1 = _mm256_mul_ps(theta, exact_expf8(_mm256_div_ps(latent, tl)));
  const __m256 sum = _mm256_add_ps(_mm256_mul_ps(vset(14.3f), exact_logf8(tl)),
                                   _mm256_mul_ps(vset(1.62f), exact_logf8(theta1)));
  const __m256 moist =
      _mm256_mul_ps(theta1, exact_expf8(exact_expf8(_mm256_sub_ps(sum, vset(96.0f)))));
  return select(parcel.dry, theta, moist);
}

[[gnu::target("avx2,fma")]] void equivalent_potential_temperature_block(const float* p,
                                                                        const float* q,
                                                                        const float* t0,
                                                                        float* out) {
  __m256 pv[kVectors], t0v[kVectors];
  VectorParcel parcel[kVectors];
  VectorLifting state[kVectors];
  for (int v = 0; v < kVectors; ++v) {
    pv[v] = _mm256_loadu_ps(p + v * kVectorWidth);
    t0v[v] = _mm256_loadu_ps(t0 + v * kVectorWidth);
    parcel[v] = vector_parcel_of(pv[v], _mm256_loadu_ps(q + v * kVectorWidth));
    state[v] = {parcel[v].e0, t0v[v], t0v[v],
                _mm256_xor_ps(parcel[v].dry, _mm256_castsi256_ps(_mm256_set1_epi32(-1)))};
  }
  for (int pass = 1; pass <= kLiftingPasses; ++pass) {
    int any = 0;
    for (int v = 0; v < kVectors; ++v) {
      if (_mm256_movemask_ps(state[v].lifting) == 0) continue;
      vector_lift_once(parcel[v], t0v[v], state[v]);
      any |= _mm256_movemask_ps(state[v].lifting);
    }
    if (any == 0) break;
  }
  for (int v = 0; v < kVectors; ++v)
    _mm256_storeu_ps(out + v * kVectorWidth, vector_equivalent_potential_temperature(
                                                 pv[v], t0v[v], parcel[v], state[v].tl));
}

}  // namespace

// Element by element over the whole arrays (they share one shape), in
// blocks of vectors where the processor allows, else in groups of lanes;
// the points past the last whole one alone. The lifting costs up to 11
// exp/log pairs a point and varies with the air, so the points go out in
// chunks as threads come free, the helper's threads too while they wait
// for this field.
void derive_equivalent_potential_temperatures(AGridFields& f, FloatMath math) {
  const float* pp = f.pp.data();
  const float* qq = f.qq.data();
  const float* tt = f.tt.data();
  float* qt = f.qt.data();
  const std::size_t n = f.qt.size();
  const bool vectorised = runs_vectorised(math);
  const std::size_t width = vectorised ? kBlock : kLanes;
  const std::size_t groups = n / width;
  run_frame_items(groups, kPointChunk / width, [=](std::size_t g, int) {
    const std::size_t m = g * width;
    if (vectorised)
      equivalent_potential_temperature_block(pp + m, qq + m, tt + m, qt + m);
    else
      equivalent_potential_temperature_lanes(pp + m, qq + m, tt + m, qt + m);
  });
  for (std::size_t m = groups * width; m < n; ++m)
    qt[m] = equivalent_potential_temperature(pp[m], qq[m], tt[m]);
}

namespace {

// The dew point and relative humidity of eight points, each as the
// one-point dewpoint_rh gives it: the same float operations in the same
// order, exp and log in their exact vector forms. min_of(a, b) is
// (b < a ? b : a) by the min instruction, which _mm256_min_ps(b, a) is too.
[[gnu::target("avx2,fma")]] void dewpoint_rh_vector(const float* p, const float* q,
                                                    const float* t, float* td, float* rh) {
  const __m256 pv = _mm256_loadu_ps(p), qv = _mm256_loadu_ps(q), tv = _mm256_loadu_ps(t);
  const __m256 undefined =
      _mm256_or_ps(_mm256_cmp_ps(pv, vset(kUndefinedValue), _CMP_EQ_OQ),
                   _mm256_or_ps(_mm256_cmp_ps(qv, vset(kUndefinedValue), _CMP_EQ_OQ),
                                _mm256_cmp_ps(tv, vset(kUndefinedValue), _CMP_EQ_OQ)));
  const __m256 e = vector_vapour(pv, qv).e;
  const MagnusRatio m = magnus_ratio(e);
  const __m256 dew = select(m.none, vset(-kWaterB + kFreezingPoint),
                            magnus_point(vset(kWaterB), vset(kWaterA), m.log));
  const __m256 celsius = _mm256_sub_ps(tv, vset(kFreezingPoint));
  const __m256 exponent = _mm256_div_ps(_mm256_mul_ps(vset(kWaterA), celsius),
                                        _mm256_add_ps(celsius, vset(kWaterB)));
  const __m256 es = _mm256_mul_ps(vset(kMagnusPressure), exact_expf8(exponent));
  const __m256 has_vapour = _mm256_cmp_ps(m.ratio, _mm256_setzero_ps(), _CMP_GT_OQ);
  const __m256 humidity =
      select(has_vapour,
             _mm256_min_ps(vset(100.0f), _mm256_div_ps(_mm256_mul_ps(vset(100.0f), e), es)),
             _mm256_setzero_ps());
  _mm256_storeu_ps(td, select(undefined, vset(kUndefinedValue), _mm256_min_ps(tv, dew)));
  _mm256_storeu_ps(rh, select(undefined, vset(kUndefinedValue), humidity));
}

void dewpoint_rh_values(const float* p, const float* q, const float* t, float* td, float* rh,
                        std::size_t n, FloatMath math) {
  if (!runs_vectorised(math)) {
#pragma omp parallel for schedule(static)
    for (std::size_t m = 0; m < n; ++m) dewpoint_rh(p[m], q[m], t[m], td[m], rh[m]);
    return;
  }
  const std::size_t groups = n / kVectorWidth;
#pragma omp parallel for schedule(static)
  for (std::size_t g = 0; g < groups; ++g) {
    const std::size_t m = g * kVectorWidth;
    dewpoint_rh_vector(p + m, q + m, t + m, td + m, rh + m);
  }
  for (std::size_t m = groups * kVectorWidth; m < n; ++m)
    dewpoint_rh(p[m], q[m], t[m], td[m], rh[m]);
}

}  // namespace

void dewpoint_rh(float p, float q, float t, float& td, float& rh) {
  if (p == kUndefinedValue || q == kUndefinedValue || t == kUndefinedValue) {
    td = kUndefinedValue;
    rh = kUndefinedValue;
    return;
  }
  const float r = q / (1.0f - q);
  const float e = r * p / (r + kGasConstantRatio);
  td = min_of(water_dew_point(e), t);
  const float es = kMagnusPressure *
                   std::exp(kWaterA * (t - kFreezingPoint) / (t - kFreezingPoint + kWaterB));
  const bool has_vapour = e / kMagnusPressure > 0.0f;
  rh = has_vapour ? min_of(100.0f * e / es, 100.0f) : 0.0f;
}

void dewpoint_rh(const Field3& p, const Field3& q, const Field3& t, Field3& td, Field3& rh,
                 FloatMath math) {
  dewpoint_rh_values(p.data(), q.data(), t.data(), td.data(), rh.data(), p.size(), math);
}

void dewpoint_rh(const Field2& p, const Field2& q, const Field2& t, Field2& td, Field2& rh) {
  dewpoint_rh_values(p.data(), q.data(), t.data(), td.data(), rh.data(), p.size(),
                     FloatMath::Vector);
}

float equivalent_potential_temperature(float p, float q, float t0) {
  const Parcel parcel = parcel_of(p, q);
  // No vapour: the potential temperature, the limit of the moist formula.
  if (parcel.dry) return potential_temperature(p, t0);
  Lifting state{parcel.e0, t0, t0};
  for (int pass = 1; pass <= kLiftingPasses; ++pass)
    if (!lift_once(parcel, t0, state)) break;
  return moist_equivalent_potential_temperature(p, parcel.r, t0, state.tl);
}

void rereduce_sea_level_pressure(const GridSizes& sizes, AGridFields& fields) {
  hypsometric_reduction(fields);
  smooth_over_land(sizes, fields);
}

void derive_thermodynamic_fields(const RunConfig& config, const GridSizes& sizes,
                                 const Field3& dp, const SuppliedFields& supplied,
                                 AGridFields& fields) {
  surface_air_temperature(fields);
  sea_only_fields(fields);
  flip_flux_signs(supplied, fields);
  column_water_and_heights(sizes, dp, fields);
  if (config.switches.rereduce_mslp) rereduce_sea_level_pressure(sizes, fields);
  dewpoint_rh(fields.pp, fields.qq, fields.tt, fields.td, fields.rh);
}

void initialise_uncomputed_members(const RunConfig& config, AGridFields& fields) {
  // Without a three-dimensional product no product writes any of them.
  if (!config.switches.any_3d_product) return;
  if (!config.switches.surface_layer) {
    for (Field2* f : {&fields.z0m, &fields.t10, &fields.q10, &fields.t02, &fields.q02}) {
      f->fill(kUndefinedValue);
    }
  }
}

}  // namespace tevanor
