// Surface-layer diagnostics and the initial 10 m wind.
#include "surface_layer.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "physical_constants.hpp"
#include "undefined_value.hpp"

namespace tevanor {

namespace {

// Divided by kGravity in charnock_ratio, which gives about 0.0018866 s2/m as the roughness per
// squared friction velocity.
constexpr float kCharnock = 0.0185f;

// Keeps every speed used as a divisor at 1 m/s or more, so calm air (u = v = 0) gives s = 1 and
// the direction cosines 0 instead of a division by zero.
constexpr float kSpeedFloor = 1.0f;             // m/s
constexpr float kFrictionVelocityFloor = 0.01f; // m/s
constexpr float kHighWindThreshold = 30.866674f;  // 60 kt in m/s
constexpr float kHighWindFactor = 0.12f;
// The two branches of sea_roughness nearly meet here: at 12.5 m/s the polynomial gives about
// 3.451e-4 m and the linear one 3.45e-4 m.
constexpr float kSmoothSeaSpeed = 12.5f;  // m/s, where the sea roughness formula changes

// Example: with z0 = 0.1 m the reduction factor ln(10/z0) / ln(33/z0) is 4.605 / 5.799, so a
// stored 10 m/s becomes about 7.94 m/s.
constexpr float kStoredWindHeight = 33.0f;  // m
constexpr float kWindHeight = 10.0f;        // m
constexpr float kScreenHeight = 2.0f;       // m

// Width of the rim that is set undefined, in points from each edge.
constexpr int kRimWidth = 4;

// Charnock's relation: roughness = kCharnockRatio * u*^2.
float charnock_ratio() { return kCharnock / kGravity; }

float floored_speed(float u, float v) { return std::max(std::sqrt(v * v + u * u), kSpeedFloor); }

// Only an exact 1 counts as sea here, whereas reduce_initial_wind10 treats every sm other than 0
// as sea.
bool is_sea(float sea_mask) { return sea_mask == 1.0f; }

// ps and the 100 factor convert mb to Pa, and the virtual temperature stands in for ts. Example:
// ps = 1000, qs = 0 and ts = 287.053 give about 1.2136 kg/m3.
float air_density(float ps, float qs, float ts) {
  return ps * 100.0f / ((qs * kVirtualFactor + 1.0f) * kDryGasConstant * ts);
}

// Exner factor of the pressure at height z above ground, interpolated
// linearly in height between the surface (ps) and the lowest mid-layer
// (p1 at height z1).
float exner_at(float z, float z1, float ps, float p1) {
  // When the lowest mid-layer lies below z, w is above 1 and the pressure is extrapolated.
  const float w = z / z1;
  return std::pow(((1.0f - w) * ps + w * p1) * 0.001f, kKappa);
}

// Land points keep the history roughness z0t. This runs before initial_surface_fluxes changes z0t
// over sea, so sea points never pass the new z0t on.
void momentum_roughness(AGridFields& f) {
  std::copy(f.z0t.data(), f.z0t.data() + f.z0t.size(), f.z0m.data());
  const std::size_t n = f.z0m.size();
  const float* uu = f.uu.level(1).data();
  const float* vv = f.vv.level(1).data();
  const float* sm = f.sm.data();
  float* z0m = f.z0m.data();
#pragma omp parallel for schedule(static)
  for (std::size_t m = 0; m < n; ++m) {
    const float s1 = floored_speed(uu[m], vv[m]);
    if (is_sea(sm[m])) z0m[m] = sea_roughness(s1);
  }
}

// Initial time: friction velocity and sea thermal roughness from the
// lowest mid-layer wind, the heat fluxes by the bulk formulas, and the
// 10 m wind by the logarithmic law.
void initial_surface_fluxes(AGridFields& f) {
  const float a = charnock_ratio();
  const std::size_t n = f.uf.size();
  const float *uu = f.uu.level(1).data(), *vv = f.vv.level(1).data();
  const float *pp = f.pp.level(1).data(), *tt = f.tt.level(1).data();
  const float *qq = f.qq.level(1).data(), *gh = f.gh.level(1).data();
  const float *zs = f.zs.data(), *z0m = f.z0m.data(), *sm = f.sm.data();
  const float *ps = f.ps.data(), *qs = f.qs.data(), *ts = f.ts.data(), *ths = f.THS.data();
  float *uf = f.uf.data(), *z0t = f.z0t.data(), *tw = f.tw.data(), *qw = f.qw.data();
  float *u10 = f.u10.data(), *v10 = f.v10.data();
#pragma omp parallel for schedule(static)
  for (std::size_t m = 0; m < n; ++m) {
    // Requires the lowest mid-layer height gh to lie above the ground height zs and the roughness
    // to be positive.
    const float lnz = std::log((gh[m] - zs[m]) / z0m[m]);
    const float s1 = floored_speed(uu[m], vv[m]);
    const float cu = uu[m] / s1;
    const float cv = vv[m] / s1;
    // Example: s1 = 10 m/s and lnz = ln(50/0.1) = 6.215 give uf of about 0.644 m/s, and then z0t
    // of about 7.8e-4 m over sea.
    uf[m] = kKarman * s1 / lnz;
    if (is_sea(sm[m])) z0t[m] = uf[m] * uf[m] * a;
    const float rho = air_density(ps[m], qs[m], ts[m]);
    const float theta1 = std::pow(1000.0f / pp[m], kKappa) * tt[m];
    tw[m] = rho * kHeatCapacity * uf[m] * kKarman * (ths[m] - theta1) / lnz;
    qw[m] = rho * kLatentHeat * uf[m] * kKarman * (qs[m] - qq[m]) / lnz;
    // With uf = 0.644 m/s and z0m = 0.1 m this gives ln(100) * 0.644 / 0.4, or about 7.41 m/s,
    // along the direction of the lowest mid-layer wind.
    const float s10 = high_wind_increase(std::log(kWindHeight / z0m[m]) * uf[m] / kKarman);
    u10[m] = cu * s10;
    v10[m] = cv * s10;
  }
}

// Every frame: 10 m and 2 m temperature and humidity from the surface
// values, the upward fluxes and the similarity profiles over the thermal
// roughness.
void similarity_profiles(AGridFields& f) {
  const std::size_t n = f.t10.size();
  const float *pp = f.pp.level(1).data(), *gh = f.gh.level(1).data(), *zs = f.zs.data();
  const float *uf = f.uf.data(), *z0t = f.z0t.data(), *tw = f.tw.data(), *qw = f.qw.data();
  const float *ps = f.ps.data(), *qs = f.qs.data(), *ts = f.ts.data(), *ths = f.THS.data();
  float *t10 = f.t10.data(), *q10 = f.q10.data(), *t02 = f.t02.data(), *q02 = f.q02.data();
#pragma omp parallel for schedule(static)
  for (std::size_t m = 0; m < n; ++m) {
    // The floor keeps the cube in the denominator of inverse_length from reaching zero.
    const float ustar = std::max(uf[m], kFrictionVelocityFloor);
    const float rho = air_density(ps[m], qs[m], ts[m]);
    const float inverse_length =
        -(kGravity * kKarman * tw[m]) / (ustar * ustar * ustar * rho * kHeatCapacity * ths[m]);
    // A positive (upward) flux gives a negative scale, so the temperature falls with height above
    // the surface value.
    const float theta_star = -tw[m] / (rho * kHeatCapacity * ustar);
    const float q_star = -qw[m] / (rho * kLatentHeat * ustar);

    const float f10 =
        (std::log(kWindHeight / z0t[m]) - stability_psi(kWindHeight * inverse_length)) / kKarman;
    const float theta10 = ths[m] + theta_star * f10;
    q10[m] = qs[m] + q_star * f10;
    const float f2 =
        (std::log(kScreenHeight / z0t[m]) - stability_psi(kScreenHeight * inverse_length)) /
        kKarman;
    const float theta2 = ths[m] + theta_star * f2;
    q02[m] = qs[m] + q_star * f2;

    const float z1 = gh[m] - zs[m];
    // Turns the profile potential temperatures into temperatures, using the pressure interpolated
    // at 2 m and 10 m.
    t02[m] = theta2 * exner_at(kScreenHeight, z1, ps[m], pp[m]);
    t10[m] = theta10 * exner_at(kWindHeight, z1, ps[m], pp[m]);
  }
}

void set_rim(Field2& field, int nx, int ny) {
  for (int j = 1; j <= ny; ++j) {
    // Indices are 1-based. With ny = 10 the rows 1-4 and 7-10 are rim, leaving only rows 5 and 6;
    // with ny of 8 or less every row is rim.
    const bool rim_row = j <= kRimWidth || j >= ny - (kRimWidth - 1);
    for (int i = 1; i <= nx; ++i) {
      if (rim_row || i <= kRimWidth || i >= nx - (kRimWidth - 1)) field(i, j) = kUndefinedValue;
    }
  }
}

}  // namespace

float sea_roughness(float s) {
  const float a = charnock_ratio();
  if (s < kSmoothSeaSpeed) {
    const float t = s * (0.024f * s + 0.782f);
    return t * t * (a * 0.001f);
  }
  return (0.074f * s - 0.58f) * 0.001f;
}

// Example: 40 m/s exceeds the threshold by 9.133 and becomes about 41.096 m/s.
float high_wind_increase(float s10) {
  if (s10 > kHighWindThreshold) return s10 + kHighWindFactor * (s10 - kHighWindThreshold);
  return s10;
}

// The branches join continuously: psi is 0 at zeta = 0, -2.5 at zeta = 0.5 and about -17.39 at
// zeta = 10.
float stability_psi(float zeta) {
  if (zeta < 0.0f) return 2.0f * std::log((1.0f + std::sqrt(1.0f - 16.0f * zeta)) * 0.5f);
  if (zeta <= 0.5f) return -5.0f * zeta;
  if (zeta <= 10.0f) {
    return -7.0f * std::log(zeta) - 4.25f / zeta + 0.5f / (zeta * zeta) - 0.852f;
  }
  return std::log(zeta) - 0.7585f * zeta - 12.11f;
}

void reduce_initial_wind10(const RunConfig& config, AGridFields& fields) {
  const bool increase = config.switches.surface_layer;
  const std::size_t n = fields.u10.size();
  float* u10 = fields.u10.data();
  float* v10 = fields.v10.data();
  const float* sm = fields.sm.data();
  const float* z0t = fields.z0t.data();
  for (std::size_t m = 0; m < n; ++m) {
    const float s = floored_speed(u10[m], v10[m]);
    const float cu = u10[m] / s;
    const float cv = v10[m] / s;
    // Over sea the roughness comes from the stored (33 m) speed, not from the reduced one.
    const float z0 = sm[m] == 0.0f ? z0t[m] : sea_roughness(s);
    float s10 = s * std::log(kWindHeight / z0) / std::log(kStoredWindHeight / z0);
    if (increase) s10 = high_wind_increase(s10);
    u10[m] = cu * s10;
    v10[m] = cv * s10;
  }
}

void diagnose_surface_layer(const RunConfig& config, const GridSizes& sizes,
                            const FrameScalars& frame, AGridFields& fields) {
  momentum_roughness(fields);
  // Exact equality restricts this to the initial frame. It must follow momentum_roughness, because
  // it reads z0m, and precede similarity_profiles, which reads its uf, z0t, tw and qw.
  if (frame.xtime == 0.0f) initial_surface_fluxes(fields);
  similarity_profiles(fields);
  // This runs last, so the rim overwrites values that have already been computed. u10 and v10 keep
  // theirs.
  if (!config.switches.keep_rim) set_undefined_rim(sizes, fields);
}

void set_undefined_rim(const GridSizes& sizes, AGridFields& fields) {
  for (Field2* f : {&fields.uf, &fields.z0m, &fields.z0t, &fields.tw, &fields.qw, &fields.ts,
                    &fields.qs, &fields.sst, &fields.ssq, &fields.t02, &fields.q02, &fields.t10,
                    &fields.q10}) {
    set_rim(*f, sizes.nx, sizes.ny);
  }
}

}  // namespace tevanor
