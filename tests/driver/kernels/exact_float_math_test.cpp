#include "exact_float_math.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "float_mode.hpp"
#include "physical_constants.hpp"
#include "run_program.hpp"

using namespace tevanor;

namespace {

float from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The values the table paths and their limits turn on, for exp and log and
// pow alike: signed zeros, subnormals, the ends of the normal range, one
// and its neighbours, the special values, and the exp limits (88 where the
// table path ends, the largest argument with a finite result, the
// underflow limits).
std::vector<float> hard_inputs() {
  std::vector<float> v = {
      0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 10.0f, -10.0f, 2.7182817f,
      from_bits(0x00000001), from_bits(0x007fffff), from_bits(0x80000001),
      std::numeric_limits<float>::min(), -std::numeric_limits<float>::min(),
      std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
      std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 2.0f),
      kInf, -kInf, kNaN, -kNaN,
      88.0f, std::nextafter(88.0f, 0.0f), -88.0f, std::nextafter(-88.0f, 0.0f),
      0x1.62e42ep6f, 0x1.62e430p6f,                 // largest finite exp, first overflow
      -0x1.9fe368p6f, std::nextafter(-0x1.9fe368p6f, 0.0f), -0x1.9d1d9ep6f,
      0x1.62e43p-6f, -0x1.62e43p-6f,                // ln 2 / 32, a table step of exp
      0x1p-30f, -0x1p-30f, 1e-30f, 1e30f, 0.001f, 1000.0f};
  // The log table's subintervals start every 2^19 bit patterns from
  // 0x3f330000; their first and last patterns.
  for (std::uint32_t i = 0; i <= 16; ++i) {
    const std::uint32_t start = 0x3f330000u + (i << 19);
    v.push_back(from_bits(start));
    v.push_back(from_bits(start - 1));
  }
  return v;
}

// Each value twice at different lanes, padded to whole vectors so that
// none falls to the scalar tail.
std::vector<float> in_vectors(const std::vector<float>& values) {
  std::vector<float> x = values;
  for (std::size_t i = 0; i < values.size(); ++i) x.push_back(values[(i + 3) % values.size()]);
  while (x.size() % 8 != 0) x.push_back(1.5f);
  return x;
}

// Every 4099th bit pattern: all exponents and signs, a spread of mantissas.
std::vector<float> strided_bit_patterns() {
  std::vector<float> x;
  for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 4099)
    x.push_back(from_bits(static_cast<std::uint32_t>(bits)));
  return x;
}

enum class Function { kExp, kLog, kPow };

float library(Function f, float x, float y) {
  switch (f) {
    case Function::kExp: return std::exp(x);
    case Function::kLog: return std::log(x);
    case Function::kPow: return std::pow(x, y);
  }
  return 0.0f;
}

std::vector<float> exact(Function f, const std::vector<float>& x, float y) {
  std::vector<float> out(x.size());
  switch (f) {
    case Function::kExp: exact_expf(x.data(), out.data(), x.size()); break;
    case Function::kLog: exact_logf(x.data(), out.data(), x.size()); break;
    case Function::kPow: exact_powf(x.data(), y, out.data(), x.size()); break;
  }
  return out;
}

// The same bits as the library for every input (NaNs included: inputs off
// the table path are the library's own results).
void expect_library_bits(Function f, const std::vector<float>& x, float y, const char* what) {
  const std::vector<float> out = exact(f, x, y);
  int mismatches = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const std::uint32_t want = std::bit_cast<std::uint32_t>(library(f, x[i], y));
    const std::uint32_t got = std::bit_cast<std::uint32_t>(out[i]);
    if (got != want && ++mismatches <= 5)
      ADD_FAILURE() << what << " at x = " << std::hexfloat << x[i] << " (y = " << y << "): got "
                    << out[i] << ", library " << library(f, x[i], y);
  }
  EXPECT_EQ(mismatches, 0) << what;
}

}  // namespace

TEST(ExactFloatMath, VectorFormsInUseWhereTheProcessorAllows) {
  // With AVX2 and FMA the C library runs its FMA variants, whose results
  // the vector forms reproduce; if this fails there, the library is not
  // the one the tables come from and the program runs the scalar calls.
  const bool allowed = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  EXPECT_EQ(exact_float_math_vectorised(), allowed);
}

TEST(ExactFloatMath, HardInputsGiveTheLibrarysBits) {
  const std::vector<float> x = in_vectors(hard_inputs());
  expect_library_bits(Function::kExp, x, 0.0f, "exp");
  expect_library_bits(Function::kLog, x, 0.0f, "log");
  expect_library_bits(Function::kPow, x, kKappa, "pow");
}

TEST(ExactFloatMath, StridedSweepOfBitPatternsGivesTheLibrarysBits) {
  const std::vector<float> x = strided_bit_patterns();
  expect_library_bits(Function::kExp, x, 0.0f, "exp");
  expect_library_bits(Function::kLog, x, 0.0f, "log");
  expect_library_bits(Function::kPow, x, kKappa, "pow");
}

TEST(ExactFloatMath, PowOfOtherExponentsGivesTheLibrarysBits) {
  // Integer exponents of negative bases, zero, infinite and NaN exponents
  // (the library's own rules for every lane), and exponents whose results
  // overflow or underflow.
  const std::vector<float> x = in_vectors(hard_inputs());
  for (float y : {2.0f, 3.0f, -1.5f, 0.5f, 0.0f, -0.0f, kInf, -kInf, kNaN, 1e10f, -1e10f, 40.0f})
    expect_library_bits(Function::kPow, x, y, "pow");
}

TEST(ExactFloatMath, ArraysOfAnyLength) {
  // The points past the last whole vector too.
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 23u}) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = 0.37f * static_cast<float>(i) - 2.0f;
    expect_library_bits(Function::kExp, x, 0.0f, "exp");
    for (float& v : x) v = std::fabs(v) + 0.01f;
    expect_library_bits(Function::kLog, x, 0.0f, "log");
    expect_library_bits(Function::kPow, x, kKappa, "pow");
  }
}

// In the run's floating-point mode (denormal operands read as zero,
// denormal results kept), checked in a child that switches it: every
// argument of exp between -88 and the smallest normal result's, whose
// results are denormal and still come from the table path, and the hard
// inputs and the sweep, give the library's bits.
TEST(ExactFloatMath, DenormalResultsInTheRunsModeGiveTheLibrarysBits) {
  const test::ChildResult result = test::run_in_child([] {
    treat_denormals_as_zero();
    std::vector<float> band;
    for (float x = -88.0f; x < -87.33f; x = std::nextafter(x, 0.0f)) band.push_back(x);
    expect_library_bits(Function::kExp, band, 0.0f, "exp (denormal results)");
    const std::vector<float> hard = in_vectors(hard_inputs());
    const std::vector<float> sweep = strided_bit_patterns();
    for (const std::vector<float>* x : {&hard, &sweep}) {
      expect_library_bits(Function::kExp, *x, 0.0f, "exp");
      expect_library_bits(Function::kLog, *x, 0.0f, "log");
      expect_library_bits(Function::kPow, *x, kKappa, "pow");
    }
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  });
  EXPECT_EQ(result.exit_status, 0) << test::describe(result);
}
