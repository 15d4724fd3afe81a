#include "thermo_fields.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <initializer_list>
#include <vector>

#include "field_set_fixture.hpp"

using namespace tevanor;
using tevanor::testing::kUndefinedValue;
using tevanor::testing::make_config;
using tevanor::testing::make_field_set;
using tevanor::testing::make_sizes;

namespace {

// Reference formulas in double precision, written from the definitions of
// the Magnus dew point and the lifting to the condensation level.
double ref_mixing_ratio(double q) { return q / (1.0 - q); }
double ref_vapour_pressure(double p, double q) {
  const double r = ref_mixing_ratio(q);
  return r * p / (r + 0.62198);
}
double ref_dew_point(double e, bool ice_below_reference) {
  if (e == 6.1121) return 273.15;
  const double x = std::log(e / 6.1121);
  if (e > 6.1121 || !ice_below_reference) return 240.97 * x / (17.502 - x) + 273.15;
  return 272.55 * x / (22.452 - x) + 273.15;
}
double ref_theta_e(double p, double q, double t0, bool ice_below_reference = true) {
  const double r = ref_mixing_ratio(q);
  const double e0 = ref_vapour_pressure(p, q);
  const double c = 1.0 / (0.28544 * (1.0 - 0.245 * r));
  double e = e0, t = t0, tl = t0;
  for (int pass = 0; pass < 11; ++pass) {
    tl = ref_dew_point(e, ice_below_reference);
    if (t - 0.1 < tl) break;
    e = e0 * std::pow(tl / t0, c);
    t = tl;
  }
  const double theta = t0 * std::pow(1000.0 / (p - e0), 0.28544);
  const double theta1 = theta * std::exp((3132.9 - 2.37 * tl) * r / tl);
  return theta1 * std::exp(std::exp(14.3 * std::log(tl) + 1.62 * std::log(theta1) - 96.0));
}

// Specific humidity whose vapour pressure at p is e.
double humidity_of_vapour_pressure(double p, double e) {
  const double r = 0.62198 * e / (p - e);
  return r / (1.0 + r);
}

double saturation_vapour_pressure(double t) {
  return 6.1121 * std::exp(17.502 * (t - 273.15) / (t - 273.15 + 240.97));
}

}  // namespace

TEST(DewpointRh, MagnusDewPointAndRelativeHumidity) {
  // Worked by hand: P 1000, q 0.015 gives r 0.0152284, e 23.89866 mb,
  // x = ln(e / 6.1121) = 1.363456, td = 240.97 x / (17.502 - x) + 273.15;
  // es(300 K) = 6.1121 exp(17.502 * 26.85 / 267.82) = 35.33642 mb.
  struct Case {
    float p, q, t, td, rh;
  } cases[] = {
      {1000.0f, 0.015f, 300.0f, 293.50977f, 67.631801f},
      {850.0f, 0.008f, 285.0f, 281.35988f, 78.372885f},
      // Cold air: the dew point still takes the water formula.
      {500.0f, 0.0005f, 250.0f, 240.71701f, 42.235823f},
      // Supersaturated: the dew point is capped at t and rh at 100.
      {1000.0f, 0.03f, 295.0f, 295.0f, 100.0f},
      // Vapour pressure of exactly the reference 6.1121 mb at 273.15 K.
      {1000.0f, static_cast<float>(humidity_of_vapour_pressure(1000.0, 6.1121)), 273.15f, 273.15f,
       100.0f},
  };
  const int n = static_cast<int>(std::size(cases));
  Field3 p(n, 1, 1), q(n, 1, 1), t(n, 1, 1), td(n, 1, 1), rh(n, 1, 1);
  for (int i = 1; i <= n; ++i) {
    p(i, 1, 1) = cases[i - 1].p;
    q(i, 1, 1) = cases[i - 1].q;
    t(i, 1, 1) = cases[i - 1].t;
  }
  dewpoint_rh(p, q, t, td, rh);
  for (int i = 1; i <= n; ++i) {
    const Case& c = cases[i - 1];
    EXPECT_NEAR(td(i, 1, 1), c.td, 2e-3) << "case " << i;
    EXPECT_NEAR(rh(i, 1, 1), c.rh, 2e-3) << "case " << i;
    EXPECT_LE(td(i, 1, 1), c.t);
  }

  // The two-dimensional form gives the same values.
  Field2 p2(1, 1, 1000.0f), q2(1, 1, 0.015f), t2(1, 1, 300.0f), td2(1, 1), rh2(1, 1);
  dewpoint_rh(p2, q2, t2, td2, rh2);
  EXPECT_FLOAT_EQ(td2(1, 1), td(1, 1, 1));
  EXPECT_FLOAT_EQ(rh2(1, 1), rh(1, 1, 1));
}

TEST(DewpointRh, DryAndUndefinedPointsGiveDefinedValues) {
  // No vapour: the dew point of vanishing vapour pressure, 273.15 - 240.97,
  // capped by the temperature; rh 0. No NaN and no infinity.
  struct Case {
    float q, t, td, rh;
  } cases[] = {
      {0.0f, 250.0f, 32.18f, 0.0f},
      {-0.001f, 250.0f, 32.18f, 0.0f},
      {-0.001f, 20.0f, 20.0f, 0.0f},
  };
  for (const Case& c : cases) {
    float td = 0.0f, rh = 0.0f;
    dewpoint_rh(800.0f, c.q, c.t, td, rh);
    EXPECT_NEAR(td, c.td, 1e-4) << "q " << c.q << " t " << c.t;
    EXPECT_EQ(rh, c.rh);
  }
  // An undefined input (a plane nothing filled) gives undefined outputs.
  const float inputs[][3] = {{kUndefinedValue, 0.01f, 290.0f},
                             {1000.0f, kUndefinedValue, 290.0f},
                             {1000.0f, 0.01f, kUndefinedValue}};
  for (const auto& in : inputs) {
    float td = 0.0f, rh = 0.0f;
    dewpoint_rh(in[0], in[1], in[2], td, rh);
    EXPECT_EQ(td, kUndefinedValue);
    EXPECT_EQ(rh, kUndefinedValue);
  }
}

// The whole-field form, with the library's functions and in vectors, gives
// every point the one-point form's bits: moist, saturated (rh capped at 100),
// dry, negative humidity, a temperature below the dew point (td capped),
// undefined and NaN inputs, at every lane and in a tail of no whole vector.
TEST(DewpointRh, EveryKindOfPointAsAloneBitForBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float cases[][3] = {
      {1000.0f, 0.015f, 300.0f},  {850.0f, 0.03f, 290.0f},   {500.0f, 0.0005f, 250.0f},
      {800.0f, 0.0f, 250.0f},     {800.0f, -0.001f, 20.0f},  {1000.0f, 0.02f, 260.0f},
      {kUndefinedValue, 0.01f, 290.0f}, {1000.0f, kUndefinedValue, 290.0f},
      {1000.0f, 0.01f, kUndefinedValue}, {1000.0f, 0.01f, nan}, {nan, 0.01f, 290.0f},
      {850.0f, 1e-40f, 300.0f},   {1000.0f, 0x1.f37014p-9f, 280.0f},
  };
  constexpr int n_cases = static_cast<int>(std::size(cases));
  constexpr int nx = 9, ny = 5, nz = 3;  // 135 points: no whole number of vectors
  Field3 p(nx, ny, nz), q(nx, ny, nz), t(nx, ny, nz), td(nx, ny, nz), rh(nx, ny, nz);
  for (std::size_t n = 0; n < p.size(); ++n) {
    const auto& c = cases[(n * 3 + n / 17) % n_cases];  // every case at every lane
    p.data()[n] = c[0];
    q.data()[n] = c[1];
    t.data()[n] = c[2];
  }
  for (const FloatMath math : {FloatMath::Library, FloatMath::Vector}) {
    SCOPED_TRACE(math == FloatMath::Library ? "library" : "vector");
    dewpoint_rh(p, q, t, td, rh, math);
    for (std::size_t n = 0; n < p.size(); ++n) {
      float td1 = 0.0f, rh1 = 0.0f;
      dewpoint_rh(p.data()[n], q.data()[n], t.data()[n], td1, rh1);
      ASSERT_EQ(std::bit_cast<std::uint32_t>(td.data()[n]), std::bit_cast<std::uint32_t>(td1))
          << n;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(rh.data()[n]), std::bit_cast<std::uint32_t>(rh1))
          << n;
    }
  }
}

TEST(EquivalentPotentialTemperature, LiftingToCondensationLevel) {
  // A warm moist parcel lifted over four passes (water formula throughout);
  // the lifting ends at a condensation temperature of 291.986 K.
  EXPECT_NEAR(equivalent_potential_temperature(1000.0f, 0.015f, 300.0f), 344.69704, 5e-4);

  const double q_saturated = humidity_of_vapour_pressure(1000.0, saturation_vapour_pressure(300.0));
  struct Case {
    const char* what;
    float p, q, t;
  } cases[] = {
      {"warm", 1000.0f, 0.015f, 300.0f},
      {"mid level", 850.0f, 0.008f, 285.0f},
      {"saturated, ends at the first pass", 1000.0f, static_cast<float>(q_saturated), 300.0f},
      {"supersaturated", 1000.0f, 0.03f, 295.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(equivalent_potential_temperature(c.p, c.q, c.t), ref_theta_e(c.p, c.q, c.t), 5e-4)
        << c.what;
  }
  // Saturated: the condensation temperature is the dew point, 300 K.
  const double r = ref_mixing_ratio(q_saturated);
  const double theta = 300.0 * std::pow((1000.0 + 1607.8 * r) / 1000.0, 0.28544);
  const double theta1 = theta * std::exp((3132.9 - 2.37 * 300.0) * r / 300.0);
  const double saturated = theta1 * std::exp(std::exp(14.3 * std::log(300.0) +
                                                      1.62 * std::log(theta1) - 96.0));
  EXPECT_NEAR(equivalent_potential_temperature(1000.0f, static_cast<float>(q_saturated), 300.0f),
              saturated, 2e-3);
}

TEST(EquivalentPotentialTemperature, FrostPointBelowReferenceVapourPressure) {
  // Vapour pressures below 6.1121 mb take the ice formula; the water
  // formula would give a value outside the tolerance.
  struct Case {
    float p, q, t;
  } cases[] = {{700.0f, 0.003f, 270.0f}, {500.0f, 0.0005f, 250.0f}};
  for (const Case& c : cases) {
    const float got = equivalent_potential_temperature(c.p, c.q, c.t);
    const double ice = ref_theta_e(c.p, c.q, c.t, true);
    const double water = ref_theta_e(c.p, c.q, c.t, false);
    EXPECT_NEAR(got, ice, 5e-4) << c.p;
    EXPECT_GT(std::fabs(got - water), 1e-2) << c.p;
  }
}

TEST(EquivalentPotentialTemperature, DryAirGivesPotentialTemperature) {
  // 285 * (1000 / 850)^0.28544 = 298.53243
  for (float q : {0.0f, -0.002f}) {
    const float qt = equivalent_potential_temperature(850.0f, q, 285.0f);
    EXPECT_TRUE(std::isfinite(qt));
    EXPECT_NEAR(qt, 298.53243f, 1e-3) << q;
  }
}

namespace {

SuppliedFields supplying(std::initializer_list<HistoryField> read) {
  SuppliedFields supplied;
  for (HistoryField field : read) supplied.by_index[static_cast<std::size_t>(field)] = true;
  return supplied;
}

// A column of three layers (interfaces 1000, 900, 800, 600 mb) at every
// point, over terrain 100 m high.
void fill_sample_column(AGridFields& f, Field3& dp) {
  const float pp[] = {950.0f, 850.0f, 700.0f}, dps[] = {100.0f, 100.0f, 200.0f};
  const float tt[] = {290.0f, 285.0f, 275.0f}, qq[] = {0.01f, 0.008f, 0.004f};
  const float cw[] = {1e-4f, 2e-4f, 0.0f};
  for (int j = 1; j <= f.zs.ny(); ++j) {
    for (int i = 1; i <= f.zs.nx(); ++i) {
      f.zs(i, j) = 100.0f;
      f.ps(i, j) = 980.0f;
      f.THS(i, j) = 300.0f;
      f.qs(i, j) = 0.012f;
      for (int k = 1; k <= 3; ++k) {
        f.pp(i, j, k) = pp[k - 1];
        f.tt(i, j, k) = tt[k - 1];
        f.qq(i, j, k) = qq[k - 1];
        f.cw(i, j, k) = cw[k - 1];
        dp(i, j, k) = dps[k - 1];
      }
    }
  }
}

}  // namespace

TEST(DeriveThermodynamicFields, ColumnWaterHeightsAndSurfaceTemperature) {
  AGridFields f = make_field_set(1, 1, 3);
  Field3 dp(1, 1, 3);
  fill_sample_column(f, dp);
  derive_thermodynamic_fields(make_config(true, false), make_sizes(1, 1, 3), dp, {}, f);
  derive_equivalent_potential_temperatures(f);
  // c2 = 100 / g = 10.197672; qqh = c2 * (0.01*100 + 0.008*100 + 0.004*200),
  // cwh = c2 * (1e-4*100 + 2e-4*100).
  EXPECT_NEAR(f.qqh(1, 1), 26.513946f, 1e-4);
  EXPECT_NEAR(f.cwh(1, 1), 0.30593015f, 1e-6);
  // c1 = Rd * 0.5 / g = 14.636361; dz = (q*0.608 + 1) c1 T dp / p:
  // 449.51069, 493.13558, 1152.7966; gh1 = zs + dz1, gh(k) = gh(k-1) + dz(k-1) + dz(k).
  EXPECT_NEAR(f.gh(1, 1, 1), 549.51069f, 1e-3);
  EXPECT_NEAR(f.gh(1, 1, 2), 1492.1570f, 1e-3);
  EXPECT_NEAR(f.gh(1, 1, 3), 3138.0892f, 2e-3);
  // 300 * 0.98^0.28544
  EXPECT_NEAR(f.ts(1, 1), 298.27498f, 1e-3);
  // The level fields come from dewpoint_rh and the lifting.
  float td = 0.0f, rh = 0.0f;
  dewpoint_rh(850.0f, 0.008f, 285.0f, td, rh);
  EXPECT_EQ(f.td(1, 1, 2), td);
  EXPECT_EQ(f.rh(1, 1, 2), rh);
  EXPECT_EQ(f.qt(1, 1, 2), equivalent_potential_temperature(850.0f, 0.008f, 285.0f));
}

// The field set's equivalent potential temperatures are worked out several
// points at a time: neighbours that are dry, saturated at once or lifted
// over many passes (over water and over ice), and the points past the last
// whole group, must each come out as the one-point function gives them.
TEST(DeriveThermodynamicFields, EveryPointsEquivalentPotentialTemperatureAsAlone) {
  constexpr int nx = 7, ny = 3, nz = 3;  // 63 points: no whole number of groups of 4 or 16
  AGridFields f = make_field_set(nx, ny, nz);
  Field3 dp(nx, ny, nz);
  fill_sample_column(f, dp);
  int n = 0;
  for (int k = 1; k <= nz; ++k) {
    for (int j = 1; j <= ny; ++j) {
      for (int i = 1; i <= nx; ++i, ++n) {
        f.pp(i, j, k) = 1000.0f - 37.0f * static_cast<float>(n % 23);
        f.tt(i, j, k) = 240.0f + 1.7f * static_cast<float>(n % 37);
        // Every fifth point dry, the others from nearly dry to saturated.
        f.qq(i, j, k) = n % 5 == 0 ? 0.0f : 0.0004f * static_cast<float>(n % 61);
      }
    }
  }
  derive_thermodynamic_fields(make_config(true, false), make_sizes(nx, ny, nz), dp, {}, f);
  derive_equivalent_potential_temperatures(f);
  for (int k = 1; k <= nz; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i)
        ASSERT_EQ(f.qt(i, j, k),
                  equivalent_potential_temperature(f.pp(i, j, k), f.qq(i, j, k), f.tt(i, j, k)))
            << i << " " << j << " " << k;
}

// The same bit for bit for every kind of air, each at many positions
// among different neighbours: dry, saturated at once, supersaturated, a
// vapour pressure of exactly the reference 6.1121 mb, the water and the
// ice formula, nine to all eleven lifting passes, and inputs the lifting
// never saturates.
TEST(DeriveThermodynamicFields, EveryKindOfAirAsAloneBitForBit) {
  const float q_saturated =
      static_cast<float>(humidity_of_vapour_pressure(1000.0, saturation_vapour_pressure(300.0)));
  struct Case {
    const char* what;
    float p, q, t;
  } cases[] = {
      {"dry", 850.0f, 0.0f, 285.0f},
      {"negative humidity", 700.0f, -1e-4f, 270.0f},
      {"warm, water formula", 1000.0f, 0.015f, 300.0f},
      {"saturated at once", 1000.0f, q_saturated, 300.0f},
      {"supersaturated", 1000.0f, 0.03f, 295.0f},
      {"reference vapour pressure", 1000.0f, 0x1.f37014p-9f, 280.0f},
      {"reference vapour pressure, saturated", 500.0f, 0x1.f498dcp-8f, 273.15f},
      {"cold, ice formula", 500.0f, 0.0005f, 250.0f},
      {"nearly dry, ice formula", 850.0f, 1e-6f, 320.0f},
      {"subnormal humidity", 850.0f, 1e-40f, 300.0f},
      {"nine passes", 329.789001f, 0.749146402f, 659.042542f},
      {"ten passes", 5856.00586f, 0.662857711f, 468.367828f},
      {"saturated at the eleventh pass", 1391.03162f, 0.781042099f, 538.082703f},
      {"not saturated after eleven passes", 201.91391f, 0.766248465f, 338.52359f},
      {"undefined temperature", 850.0f, 0.008f, kUndefinedValue},
      {"NaN temperature", 850.0f, 0.008f, std::numeric_limits<float>::quiet_NaN()},
  };
  constexpr int n_cases = static_cast<int>(std::size(cases));
  // The premise of the reference cases: a vapour pressure of exactly 6.1121.
  for (int c : {5, 6}) {
    const float r = cases[c].q / (1.0f - cases[c].q);
    ASSERT_EQ(r * cases[c].p / (0.62198f + r), 6.1121f) << cases[c].what;
  }
  constexpr int nx = 13, ny = 7, nz = 5;  // 455 points: no whole number of blocks
  AGridFields f = make_field_set(nx, ny, nz);
  int n = 0;
  for (int k = 1; k <= nz; ++k) {
    for (int j = 1; j <= ny; ++j) {
      for (int i = 1; i <= nx; ++i, ++n) {
        // A stride prime to the block width puts every case at every lane.
        const Case& c = cases[(n * 7 + n / 23) % n_cases];
        f.pp(i, j, k) = c.p;
        f.qq(i, j, k) = c.q;
        f.tt(i, j, k) = c.t;
      }
    }
  }
  // The library's functions in groups of lanes, and the vector forms.
  for (const FloatMath math : {FloatMath::Library, FloatMath::Vector}) {
    SCOPED_TRACE(math == FloatMath::Library ? "library" : "vector");
    derive_equivalent_potential_temperatures(f, math);
    for (int k = 1; k <= nz; ++k) {
      for (int j = 1; j <= ny; ++j) {
        for (int i = 1; i <= nx; ++i) {
          const float alone =
              equivalent_potential_temperature(f.pp(i, j, k), f.qq(i, j, k), f.tt(i, j, k));
          const float got = f.qt(i, j, k);
          if (std::isnan(alone)) {
            ASSERT_TRUE(std::isnan(got)) << i << " " << j << " " << k;
          } else {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(alone))
                << i << " " << j << " " << k << ": " << got << " " << alone;
          }
        }
      }
    }
  }
}

TEST(DeriveThermodynamicFields, SeaOnlyFieldsAndFluxSignsOfSuppliedFields) {
  AGridFields f = make_field_set(3, 1, 3);
  Field3 dp(3, 1, 3);
  fill_sample_column(f, dp);
  const float masks[] = {1.0f, 0.5f, 0.0f};
  for (int i = 1; i <= 3; ++i) {
    f.sm(i, 1) = masks[i - 1];
    f.sst(i, 1) = 301.0f;
    f.tw(i, 1) = -20.0f;
    f.qw(i, 1) = -150.0f;
  }
  const RunConfig config = make_config(true, false);
  const GridSizes sizes = make_sizes(3, 1, 3);
  derive_thermodynamic_fields(config, sizes, dp, supplying({kTWBS, kQWBS}), f);
  EXPECT_EQ(f.sst(1, 1), 301.0f);
  EXPECT_EQ(f.ssq(1, 1), 0.012f);
  for (int i = 2; i <= 3; ++i) {  // a mask of 0.5 is not sea
    EXPECT_EQ(f.sst(i, 1), kUndefinedValue);
    EXPECT_EQ(f.ssq(i, 1), kUndefinedValue);
  }
  EXPECT_EQ(f.tw(1, 1), 20.0f);
  EXPECT_EQ(f.qw(1, 1), 150.0f);

  // A frame that supplies neither flux keeps the upward-positive values;
  // one that supplies only TWBS flips only tw.
  derive_thermodynamic_fields(config, sizes, dp, {}, f);
  EXPECT_EQ(f.tw(1, 1), 20.0f);
  EXPECT_EQ(f.qw(1, 1), 150.0f);
  f.tw(1, 1) = -30.0f;
  derive_thermodynamic_fields(config, sizes, dp, supplying({kTWBS}), f);
  EXPECT_EQ(f.tw(1, 1), 30.0f);
  EXPECT_EQ(f.qw(1, 1), 150.0f);
}

TEST(DeriveThermodynamicFields, NonPositiveHumidityLeavesNoNaN) {
  AGridFields f = make_field_set(2, 1, 3);
  Field3 dp(2, 1, 3);
  fill_sample_column(f, dp);
  for (int k = 1; k <= 3; ++k) {
    f.qq(1, 1, k) = 0.0f;
    f.qq(2, 1, k) = -1e-4f;
  }
  derive_thermodynamic_fields(make_config(true, false, false, true), make_sizes(2, 1, 3), dp, {},
                              f);
  derive_equivalent_potential_temperatures(f);
  for (const Field3* m : {&f.td, &f.rh, &f.qt, &f.gh}) {
    for (float v : m->span()) EXPECT_TRUE(std::isfinite(v)) << v;
  }
  for (const Field2* m : {&f.qqh, &f.p0}) {
    for (float v : m->span()) EXPECT_TRUE(std::isfinite(v)) << v;
  }
  EXPECT_EQ(f.rh(1, 1, 1), 0.0f);
  EXPECT_NEAR(f.td(2, 1, 3), 32.18f, 1e-4);
  EXPECT_NEAR(f.qt(1, 1, 1), 290.0 * std::pow(1000.0 / 950.0, 0.28544), 1e-3);
}

TEST(RereduceSeaLevelPressure, AllSeaIsHypsometricReduction) {
  // Tv = (0.01*0.608 + 1) * 290 = 291.7632; Tm = 0.0065*0.5*gh1 + Tv;
  // p0 = 950 exp(g gh1 / (Rd Tm)) = 1012.7359 for gh1 = 549.51069.
  AGridFields f = make_field_set(3, 3, 3);
  Field3 dp(3, 3, 3);
  fill_sample_column(f, dp);
  f.sm.fill(1.0f);
  derive_thermodynamic_fields(make_config(true, false, false, true), make_sizes(3, 3, 3), dp, {},
                              f);
  for (float v : f.p0.span()) EXPECT_NEAR(v, 1012.7359f, 1e-3);
}

TEST(RereduceSeaLevelPressure, TwentyPassesOverInteriorLand) {
  // At height 0 the reduction gives p0 = pp(1); a 100 mb spike in the
  // middle of a 5 x 5 field is smoothed over land, with one sea point
  // and one point of mask 0.5 (smoothed).
  constexpr int n = 5;
  AGridFields f = make_field_set(n, n, 1);
  f.pp.fill(1000.0f);
  f.pp(3, 3, 1) = 1100.0f;
  f.tt.fill(280.0f);
  f.sm(2, 2) = 1.0f;
  f.sm(4, 3) = 0.5f;
  rereduce_sea_level_pressure(make_sizes(n, n, 1), f);

  // Reference: simultaneous updates, 20 passes, in double precision.
  double p[n + 1][n + 1], w[n + 1][n + 1] = {};
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) p[i][j] = f.pp(i, j, 1);
  for (int pass = 0; pass < 20; ++pass) {
    for (int j = 2; j < n; ++j)
      for (int i = 2; i < n; ++i)
        if (f.sm(i, j) < 1.0f) w[i][j] = p[i][j + 1] + p[i][j - 1] + p[i + 1][j] + p[i - 1][j] - 4 * p[i][j];
    for (int j = 2; j < n; ++j)
      for (int i = 2; i < n; ++i)
        if (f.sm(i, j) < 1.0f) p[i][j] += 0.2 * w[i][j];
  }
  EXPECT_NEAR(p[3][3], 1000.058, 1e-3);  // worked separately: 19 passes give 1000.079
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(f.p0(i, j), p[i][j], 1e-3) << i << "," << j;
      if (i == 1 || j == 1 || i == n || j == n) {
        EXPECT_EQ(f.p0(i, j), 1000.0f);
      }
    }
  }
  EXPECT_EQ(f.p0(2, 2), 1000.0f);  // the sea point is never changed
  EXPECT_NE(f.p0(4, 3), 1000.0f);
}

TEST(InitialiseUncomputedMembers, UndefinedWhereTheRunNeverComputes) {
  // Without a three-dimensional product nothing writes these members, so
  // nothing is set.
  struct Case {
    bool any_3d, surface, derived_undefined, surface_undefined;
  } cases[] = {
      {false, false, false, false},
      {false, true, false, false},
      {true, false, false, true},
      {true, true, false, false},
  };
  for (const Case& c : cases) {
    AGridFields f = make_field_set(2, 2, 2, 7.0f);
    initialise_uncomputed_members(make_config(c.any_3d, c.surface), f);
    const float derived = c.derived_undefined ? kUndefinedValue : 7.0f;
    const float surface = c.surface_undefined ? kUndefinedValue : 7.0f;
    for (const Field2* m : {&f.ts, &f.ssq, &f.cwh, &f.qqh}) EXPECT_EQ(m->span()[3], derived);
    for (const Field3* m : {&f.gh, &f.td, &f.rh, &f.qt}) EXPECT_EQ(m->span()[7], derived);
    for (const Field2* m : {&f.z0m, &f.t10, &f.q10, &f.t02, &f.q02}) {
      EXPECT_EQ(m->span()[3], surface);
    }
    // History members are left alone.
    EXPECT_EQ(f.sst(1, 1), 7.0f);
    EXPECT_EQ(f.tt(2, 2, 2), 7.0f);
  }
}
