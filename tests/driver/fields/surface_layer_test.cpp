/*
 * Tests the surface-layer code: the stability function, sea roughness and high-wind increase
 * against tables of worked values, the logarithmic reduction of the stored 10 m wind, and what
 * diagnose_surface_layer gives for 10 m and 2 m profiles, initial-time fluxes and the rim.
 * Double-precision reference formulas recompute expected values from the fields the call leaves
 * behind, so ref_profiles must run after diagnose_surface_layer. make_surface_row builds a uniform
 * row whose lowest mid-layer sits 80 m above ground (gh 180 minus zs 100), and the expected
 * numbers depend on that height.
 */
#include "surface_layer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "field_set_fixture.hpp"

using namespace tevanor;
using tevanor::testing::kUndefinedValue;
using tevanor::testing::make_config;
using tevanor::testing::make_field_set;
using tevanor::testing::make_sizes;

namespace {

// kKappa equals kRd / kCp to five digits: 287.053 / 1005.65 = 0.28544.
constexpr double kG = 9.80616, kCp = 1005.65, kLv = 2.5e6, kRd = 287.053, kKappa = 0.28544;

// Reference formulas in double precision, written from the surface-layer
// definitions.
double ref_sea_roughness(double s) {
  // Both branches nearly meet at 12.5 m/s: 12.5 * 1.082 = 13.525, squared 182.93, times a
  // (0.0018865) and 0.001 gives 3.451e-4, against 3.45e-4 from the linear branch.
  const double a = 0.0185 / kG;
  if (s < 12.5) return std::pow(s * (0.024 * s + 0.782), 2) * a * 0.001;
  return (0.074 * s - 0.58) * 0.001;
}
// The comparison is strict, so the threshold itself is unchanged; 40 m/s gives 40 + 0.12 *
// 9.133326 = 41.096.
double ref_high_wind(double s) { return s > 30.866674 ? s + 0.12 * (s - 30.866674) : s; }
// The branches meet at 0.5 (-2.5 either way) and nearly at 10 (-17.390 against -17.392).
double ref_psi(double z) {
  if (z < 0) return 2 * std::log((1 + std::sqrt(1 - 16 * z)) / 2);
  if (z <= 0.5) return -5 * z;
  if (z <= 10) return -7 * std::log(z) - 4.25 / z + 0.5 / (z * z) - 0.852;
  return std::log(z) - 0.7585 * z - 12.11;
}
double ref_density(double ps, double qs, double ts) {
  // ps is in hPa, so times 100 gives Pa; (1 + 0.608 q) turns ts into a virtual temperature.
  return ps * 100 / ((qs * 0.608 + 1) * kRd * ts);
}

struct RefProfiles {
  double t10, q10, t02, q02, zeta10;
};

// The 10 m and 2 m values at one point of f (the first), from its current
// fluxes, friction velocity and thermal roughness.
RefProfiles ref_profiles(const AGridFields& f, int i) {
  const double ths = f.THS(i, 1), qs = f.qs(i, 1), ps = f.ps(i, 1), tw = f.tw(i, 1);
  // Floored at 0.01 m/s, which the very stable case relies on (its uf is 0.005).
  const double ustar = std::max<double>(f.uf(i, 1), 0.01);
  const double rho = ref_density(ps, qs, f.ts(i, 1));
  // Upward heat flux (tw > 0) gives a negative inverse length and so a negative zeta on the
  // unstable branch of ref_psi.
  const double inv_l = -(kG * 0.4 * tw) / (std::pow(ustar, 3) * rho * kCp * ths);
  const double theta_star = -tw / (rho * kCp * ustar);
  const double q_star = -f.qw(i, 1) / (rho * kLv * ustar);
  const double z0t = f.z0t(i, 1);
  const double z1 = f.gh(i, 1, 1) - f.zs(i, 1);
  const double p1 = f.pp(i, 1, 1);
  auto profile = [&](double z, double& t, double& q) {
    // With zero fluxes theta_star and q_star vanish, so fz has no effect and the profiles reduce
    // to THS times the Exner factor and qs.
    const double fz = (std::log(z / z0t) - ref_psi(z * inv_l)) / 0.4;
    // Pressure is interpolated linearly in height; at 10 m over z1 = 80 that is 0.875 * 1000 +
    // 0.125 * 990 = 998.75 hPa.
    const double pz = (1 - z / z1) * ps + z / z1 * p1;
    // pz * 0.001 is pz / 1000 hPa, the reference pressure of the Exner factor.
    t = (ths + theta_star * fz) * std::pow(pz * 0.001, kKappa);
    q = qs + q_star * fz;
  };
  RefProfiles r{};
  profile(10, r.t10, r.q10);
  profile(2, r.t02, r.q02);
  r.zeta10 = 10 * inv_l;
  return r;
}

// One row of points with a lowest mid-layer 80 m above the ground.
AGridFields make_surface_row(int nx) {
  AGridFields f = make_field_set(nx, 1, 1);
  f.zs.fill(100.0f);
  f.gh.fill(180.0f);
  f.ps.fill(1000.0f);
  f.pp.fill(990.0f);
  f.tt.fill(298.0f);
  f.qq.fill(0.014f);
  f.THS.fill(300.0f);
  f.ts.fill(299.0f);
  f.qs.fill(0.015f);
  f.uf.fill(0.3f);
  f.z0t.fill(0.001f);
  f.uu.fill(3.0f);
  f.vv.fill(4.0f);
  return f;
}

// Only xtime is set; 0 selects the initial-time path that recomputes fluxes, and 60 a later frame
// that keeps them.
FrameScalars frame_at(float xtime) {
  FrameScalars frame;
  frame.xtime = xtime;
  return frame;
}

}  // namespace

// The cases sit at each branch edge (0, 0.5, 10) and on either side, so a wrong inequality shows
// up.
TEST(SurfaceLayerFormulas, StabilityFunctionOverItsFourRanges) {
  const struct {
    float zeta;
    double psi;
  } cases[] = {
      {-1.0f, 1.8812273},  // 2 ln((1 + sqrt(17)) / 2)
      {-0.1f, 0.53428378},
      {0.0f, 0.0},
      {0.3f, -1.5},
      {0.5f, -2.5},
      {1.0f, -4.602},  // 0 - 4.25 + 0.5 - 0.852
      {10.0f, -17.390096},
      {20.0f, -24.284268},  // ln 20 - 15.17 - 12.11
  };
  for (const auto& c : cases) EXPECT_NEAR(stability_psi(c.zeta), c.psi, 2e-5) << c.zeta;
}

TEST(SurfaceLayerFormulas, SeaRoughnessAndHighWindIncrease) {
  // a = 0.0185 / 9.80616; (s (0.024 s + 0.782))^2 a 0.001 below 12.5 m/s.
  const struct {
    float s;
    double z0;
  } cases[] = {
      {1.0f, 1.2255833e-6},
      {10.0f, 1.9704914e-4},
      {12.5f, 3.45e-4},  // (0.925 - 0.58) * 0.001
      {20.0f, 9.0e-4},
  };
  // The tolerance is relative because z0 spans about three orders of magnitude.
  for (const auto& c : cases) EXPECT_NEAR(sea_roughness(c.s), c.z0, 1e-6 * c.z0) << c.s;
  EXPECT_EQ(high_wind_increase(30.866674f), 30.866674f);
  EXPECT_EQ(high_wind_increase(20.0f), 20.0f);
  EXPECT_NEAR(high_wind_increase(40.0f), 41.095999f, 2e-5);  // 40 + 0.12 * 9.133326
}

// Each case uses a fresh field set, so z0t 0.1 is the land roughness and the sea cases take the
// sea formula at the stored speed.
TEST(ReduceInitialWind10, LogarithmicLawOverLandAndSea) {
  // Land: s10 / s = ln(10 / 0.1) / ln(33 / 0.1) = 0.79411909.
  // Sea at 10 m/s: the same with z0 = 1.9704914e-4, 0.90074273.
  // Sea at 50 m/s: z0 = 0.00312, 0.87115615, s10 = 43.557808, after the
  // high-wind increase 45.080744.
  const struct {
    const char* what;
    float sm, u, v;
    bool surface_layer;
    double u10, v10;
  } cases[] = {
      {"land", 0.0f, 6.0f, 8.0f, false, 6 * 0.79411909, 8 * 0.79411909},
      {"sea", 1.0f, 0.0f, 10.0f, false, 0.0, 9.0074273},
      {"partial sea takes the sea roughness", 0.5f, 0.0f, 10.0f, false, 0.0, 9.0074273},
      {"calm land keeps its direction", 0.0f, 0.3f, 0.4f, false, 0.3 * 0.79411909,
       0.4 * 0.79411909},
      {"high wind, surface layer off", 1.0f, 30.0f, 40.0f, false, 0.6 * 43.557808,
       0.8 * 43.557808},
      {"high wind, surface layer on", 1.0f, 30.0f, 40.0f, true, 0.6 * 45.080744,
       0.8 * 45.080744},
  };
  for (const auto& c : cases) {
    AGridFields f = make_field_set(1, 1, 1);
    f.sm(1, 1) = c.sm;
    f.z0t(1, 1) = 0.1f;
    f.u10(1, 1) = c.u;
    f.v10(1, 1) = c.v;
    RunConfig config = make_config(false, c.surface_layer);
    // A nonzero init_wind10 turns the reduction on.
    config.settings.init_wind10 = 1;
    reduce_initial_wind10(config, f);
    EXPECT_NEAR(f.u10(1, 1), c.u10, 1e-4) << c.what;
    EXPECT_NEAR(f.v10(1, 1), c.v10, 1e-4) << c.what;
  }
}

// Zero default fluxes make both levels neutral; only the Exner factor differs: 300 *
// 0.998750^0.28544 = 299.8929 at 10 m.
TEST(DiagnoseSurfaceLayer, NeutralProfilesDifferOnlyByExnerFactor) {
  AGridFields f = make_surface_row(2);
  f.sm(1, 1) = 1.0f;
  // A mask of 0.5 takes the sea formula in reduce_initial_wind10 but not here, where only exactly
  // 1 counts as sea.
  f.sm(2, 1) = 0.5f;
  diagnose_surface_layer(make_config(true, true, true), make_sizes(2, 1, 1), frame_at(60.0f), f);
  // 300 * (((1 - 10/80) 1000 + 10/80 990) 0.001)^0.28544, and the same at 2 m.
  for (int i = 1; i <= 2; ++i) {
    EXPECT_NEAR(f.t10(i, 1), 299.89291f, 1e-3);
    EXPECT_NEAR(f.t02(i, 1), 299.97859f, 1e-3);
    EXPECT_EQ(f.q10(i, 1), 0.015f);
    EXPECT_EQ(f.q02(i, 1), 0.015f);
  }
  // Momentum roughness: the sea formula at the layer speed 5 m/s only where
  // the mask is exactly 1: (5 * 0.902)^2 * a * 0.001.
  EXPECT_NEAR(f.z0m(1, 1), 3.8373096e-5, 1e-10);
  // The land point keeps the 0.001 it was filled with in z0t.
  EXPECT_EQ(f.z0m(2, 1), 0.001f);
  // Later frames keep the history's friction velocity and fluxes.
  EXPECT_EQ(f.uf(1, 1), 0.3f);
  EXPECT_EQ(f.tw(1, 1), 0.0f);
}

// Each case's fluxes and friction velocity place zeta at 10 m in one branch of the stability
// function, open at the low end and closed at the high end.
TEST(DiagnoseSurfaceLayer, StableAndUnstableProfiles) {
  const struct {
    const char* what;
    float tw, qw, uf;
    double zeta_low, zeta_high;  // range of zeta at 10 m this case must reach
  } cases[] = {
      {"unstable", 100.0f, 200.0f, 0.3f, -1.0, -0.1},
      {"weakly stable", -30.0f, -10.0f, 0.3f, 0.0, 0.5},
      {"stable", -30.0f, -10.0f, 0.1f, 0.5, 10.0},
      {"very stable, friction velocity floored", -1.0f, -1.0f, 0.005f, 10.0, 1e9},
  };
  for (const auto& c : cases) {
    AGridFields f = make_surface_row(1);
    f.tw.fill(c.tw);
    f.qw.fill(c.qw);
    f.uf.fill(c.uf);
    diagnose_surface_layer(make_config(true, true, true), make_sizes(1, 1, 1), frame_at(60.0f),
                           f);
    const RefProfiles r = ref_profiles(f, 1);
    EXPECT_GT(r.zeta10, c.zeta_low) << c.what;
    EXPECT_LE(r.zeta10, c.zeta_high) << c.what;
    EXPECT_NEAR(f.t10(1, 1), r.t10, 2e-3) << c.what;
    EXPECT_NEAR(f.t02(1, 1), r.t02, 2e-3) << c.what;
    // Humidity checks mix a small absolute term with a relative one because q_star can be tiny.
    EXPECT_NEAR(f.q10(1, 1), r.q10, 2e-7 + 1e-5 * std::fabs(r.q10)) << c.what;
    EXPECT_NEAR(f.q02(1, 1), r.q02, 2e-7 + 1e-5 * std::fabs(r.q02)) << c.what;
  }
}

// At xtime 0 the lowest-layer wind (speeds 10, 10 and 60 m/s) and the surface-to-layer differences
// set roughness, friction velocity and fluxes, overwriting the reduced stored wind.
TEST(DiagnoseSurfaceLayer, InitialTimeFluxesAndWindFromLowestLayer) {
  // Points: sea at a layer speed of 10 m/s, land (z0t 0.05) at 10 m/s, sea
  // at 60 m/s (its 10 m wind gets the high-wind increase).
  AGridFields f = make_surface_row(3);
  const float sm[] = {1.0f, 0.0f, 1.0f}, uu[] = {8.0f, 8.0f, 60.0f}, vv[] = {6.0f, 6.0f, 0.0f};
  for (int i = 1; i <= 3; ++i) {
    f.sm(i, 1) = sm[i - 1];
    f.uu(i, 1, 1) = uu[i - 1];
    f.vv(i, 1, 1) = vv[i - 1];
    f.u10(i, 1) = 20.0f;  // the stored wind, reduced first
    f.v10(i, 1) = 0.0f;
  }
  f.z0t(2, 1) = 0.05f;
  f.THS.fill(301.0f);
  f.qs.fill(0.018f);
  f.ts.fill(300.0f);
  RunConfig config = make_config(true, true, true);
  config.settings.init_wind10 = 1;
  reduce_initial_wind10(config, f);
  diagnose_surface_layer(config, make_sizes(3, 1, 1), frame_at(0.0f), f);

  const double a = 0.0185 / kG;
  for (int i = 1; i <= 3; ++i) {
    const double s1 = std::hypot(uu[i - 1], vv[i - 1]);
    // Land uses its thermal roughness 0.05 as the momentum roughness in the expectation.
    const double z0m = sm[i - 1] == 1.0f ? ref_sea_roughness(s1) : 0.05;
    const double lnz = std::log(80.0 / z0m);
    // Neutral log law over the 80 m layer with the constant 0.4.
    const double uf = 0.4 * s1 / lnz;
    const double rho = ref_density(1000.0, 0.018, 300.0);
    // Lowest-layer temperature brought to potential temperature at the surface pressure, about
    // 298.85 K, so tw comes out positive against THS 301.
    const double theta1 = std::pow(1000.0 / 990.0, kKappa) * 298.0;
    const double tw = rho * kCp * uf * 0.4 * (301.0 - theta1) / lnz;
    const double qw = rho * kLv * uf * 0.4 * (0.018 - 0.014) / lnz;
    const double s10 = ref_high_wind(std::log(10.0 / z0m) * uf / 0.4);
    EXPECT_NEAR(f.z0m(i, 1), z0m, 1e-5 * z0m) << i;
    EXPECT_NEAR(f.uf(i, 1), uf, 1e-5 * uf) << i;
    // Sea thermal roughness follows uf squared times a; land keeps 0.05.
    EXPECT_NEAR(f.z0t(i, 1), sm[i - 1] == 1.0f ? uf * uf * a : 0.05, 1e-4 * uf * uf * a) << i;
    EXPECT_NEAR(f.tw(i, 1), tw, 1e-4 * std::fabs(tw)) << i;
    EXPECT_NEAR(f.qw(i, 1), qw, 1e-4 * std::fabs(qw)) << i;
    EXPECT_NEAR(f.u10(i, 1), uu[i - 1] / s1 * s10, 1e-4) << i;
    EXPECT_NEAR(f.v10(i, 1), vv[i - 1] / s1 * s10, 1e-4) << i;
    // The profiles of the same frame use the new fluxes and roughness.
    const RefProfiles r = ref_profiles(f, i);
    EXPECT_NEAR(f.t10(i, 1), r.t10, 2e-3) << i;
    EXPECT_NEAR(f.q02(i, 1), r.q02, 1e-6) << i;
  }
  // Confirms that point 3's 10 m speed really crosses the high-wind threshold, so the increase is
  // exercised.
  EXPECT_GT(std::log(10.0 / ref_sea_roughness(60.0)) * f.uf(3, 1) / 0.4, 30.866674);
}

TEST(DiagnoseSurfaceLayer, RimUndefinedUnlessKeepRim) {
  constexpr int nx = 12, ny = 11;
  for (bool keep_rim : {false, true}) {
    AGridFields f = make_field_set(nx, ny, 1);
    f.zs.fill(100.0f);
    f.gh.fill(180.0f);
    f.ps.fill(1000.0f);
    f.pp.fill(990.0f);
    f.tt.fill(298.0f);
    f.THS.fill(300.0f);
    f.ts.fill(299.0f);
    f.qs.fill(0.015f);
    f.uf.fill(0.3f);
    f.z0t.fill(0.001f);
    f.u10.fill(5.0f);
    f.p0.fill(1005.0f);
    diagnose_surface_layer(make_config(true, true, keep_rim), make_sizes(nx, ny, 1),
                           frame_at(60.0f), f);
    for (int j = 1; j <= ny; ++j) {
      for (int i = 1; i <= nx; ++i) {
        // The rim is four points wide on each side, leaving a 4 by 3 interior (i 5 to 8, j 5 to 7)
        // of the 12 by 11 grid.
        const bool rim = i <= 4 || i >= nx - 3 || j <= 4 || j >= ny - 3;
        const bool want_undefined = !keep_rim && rim;
        for (const Field2* m : {&f.uf, &f.z0m, &f.z0t, &f.tw, &f.qw, &f.ts, &f.qs, &f.sst,
                                &f.ssq, &f.t02, &f.q02, &f.t10, &f.q10}) {
          EXPECT_EQ((*m)(i, j) == kUndefinedValue, want_undefined) << i << "," << j;
        }
        // u10 and p0 stay as filled everywhere, with or without keep_rim.
        EXPECT_EQ(f.u10(i, j), 5.0f);
        EXPECT_EQ(f.p0(i, j), 1005.0f);
      }
    }
  }
}

