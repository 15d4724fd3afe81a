// Exact vector exp, log and pow: the tables, the scalar lanes, the array forms.
#include "exact_float_math.hpp"

#include <bit>
#include <cmath>
#include <vector>

#include "cpu_features.hpp"

namespace tevanor {

namespace exact_math_detail {

alignas(64) const std::uint64_t kExp2Table[32] = {
    0x3ff0000000000000u, 0x3fefd9b0d3158574u, 0x3fefb5586cf9890fu, 0x3fef9301d0125b51u,
    0x3fef72b83c7d517bu, 0x3fef54873168b9aau, 0x3fef387a6e756238u, 0x3fef1e9df51fdee1u,
    0x3fef06fe0a31b715u, 0x3feef1a7373aa9cbu, 0x3feedea64c123422u, 0x3feece086061892du,
    0x3feebfdad5362a27u, 0x3feeb42b569d4f82u, 0x3feeab07dd485429u, 0x3feea47eb03a5585u,
    0x3feea09e667f3bcdu, 0x3fee9f75e8ec5f74u, 0x3feea11473eb0187u, 0x3feea589994cce13u,
    0x3feeace5422aa0dbu, 0x3feeb737b0cdc5e5u, 0x3feec49182a3f090u, 0x3feed503b23e255du,
    0x3feee89f995ad3adu, 0x3feeff76f2fb5e47u, 0x3fef199bdd85529cu, 0x3fef3720dcef9069u,
    0x3fef5818dcfba487u, 0x3fef7c97337b9b5fu, 0x3fefa4afa2a490dau, 0x3fefd0765b6e4540u,
};

// For the 16 subintervals i of the log table range: 1/c with c near the
// centre of subinterval i (a double), log(c) and log2(c) of the c that
// double stands for.
alignas(64) const double kLogInvC[16] = {
    0x1.661ec79f8f3bep+0, 0x1.571ed4aaf883dp+0, 0x1.49539f0f010b0p+0, 0x1.3c995b0b80385p+0,
    0x1.30d190c8864a5p+0, 0x1.25e227b0b8ea0p+0, 0x1.1bb4a4a1a343fp+0, 0x1.12358f08ae5bap+0,
    0x1.0953f419900a7p+0, 0x1.0000000000000p+0, 0x1.e608cfd9a47acp-1, 0x1.ca4b31f026aa0p-1,
    0x1.b2036576afce6p-1, 0x1.9c2d163a1aa2dp-1, 0x1.886e6037841edp-1, 0x1.767dcf5534862p-1,
};
alignas(64) const double kLogC[16] = {
    -0x1.57bf7808caadep-2, -0x1.2bef0a7c06ddbp-2, -0x1.01eae7f513a67p-2, -0x1.b31d8a68224e9p-3,
    -0x1.6574f0ac07758p-3, -0x1.1aa2bc79c8100p-3, -0x1.a4e76ce8c0e5ep-4, -0x1.1973c5a611cccp-4,
    -0x1.252f438e10c1ep-5, 0x0.0p+0, 0x1.aa5aa5df25984p-5, 0x1.c5e53aa362eb4p-4,
    0x1.526e57720db08p-3, 0x1.bc2860d224770p-3, 0x1.1058bc8a07ee1p-2, 0x1.4043057b6ee09p-2,
};
alignas(64) const double kLog2C[16] = {
    -0x1.efec65b963019p-2, -0x1.b0b6832d4fca4p-2, -0x1.7418b0a1fb77bp-2, -0x1.39de91a6dcf7bp-2,
    -0x1.01d9bf3f2b631p-2, -0x1.97c1d1b3b7af0p-3, -0x1.2f9e393af3c9fp-3, -0x1.960cbbf788d5cp-4,
    -0x1.a6f9db6475fcep-5, 0x0.0p+0, 0x1.338ca9f24f53dp-4, 0x1.476a9543891bap-3,
    0x1.e840b4ac4e4d2p-3, 0x1.40645f0c6651cp-2, 0x1.88e9c2c1b9ff8p-2, 0x1.ce0a44eb17bccp-2,
};

void expf_lanes(const float* x, float* y, int mask) {
  for (int lane = 0; lane < 8; ++lane)
    if (mask & (1 << lane)) y[lane] = std::exp(x[lane]);
}

void logf_lanes(const float* x, float* y, int mask) {
  for (int lane = 0; lane < 8; ++lane)
    if (mask & (1 << lane)) y[lane] = std::log(x[lane]);
}

void powf_lanes(const float* x, float y, float* out, int mask) {
  for (int lane = 0; lane < 8; ++lane)
    if (mask & (1 << lane)) out[lane] = std::pow(x[lane], y);
}

}  // namespace exact_math_detail

namespace {

constexpr std::size_t kWidth = 8;

[[gnu::target("avx2,fma")]] void expf_vectorised(const float* x, float* y, std::size_t n) {
  std::size_t i = 0;
  for (; i + kWidth <= n; i += kWidth)
    _mm256_storeu_ps(y + i, exact_expf8(_mm256_loadu_ps(x + i)));
  for (; i < n; ++i) y[i] = std::exp(x[i]);
}

[[gnu::target("avx2,fma")]] void logf_vectorised(const float* x, float* y, std::size_t n) {
  std::size_t i = 0;
  for (; i + kWidth <= n; i += kWidth)
    _mm256_storeu_ps(y + i, exact_logf8(_mm256_loadu_ps(x + i)));
  for (; i < n; ++i) y[i] = std::log(x[i]);
}

[[gnu::target("avx2,fma")]] void powf_vectorised(const float* x, float y, float* out,
                                                 std::size_t n) {
  std::size_t i = 0;
  for (; i + kWidth <= n; i += kWidth)
    _mm256_storeu_ps(out + i, exact_powf8(_mm256_loadu_ps(x + i), y));
  for (; i < n; ++i) out[i] = std::pow(x[i], y);
}

// Every kProbeStride-th float bit pattern (some four thousand, all signs and
// exponents) and an exponent of the kind the callers raise to.
constexpr std::uint64_t kProbeStride = 1048573;
constexpr float kProbeExponent = 0.28544f;

bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The tables and constants are those of one C library; should the program
// run with another, the vector forms would no longer give its results. They
// are therefore checked against the library at first use.
bool reproduces_library() {
  std::vector<float> x;
  for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += kProbeStride)
    x.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  x.resize((x.size() + kWidth - 1) / kWidth * kWidth, 1.0f);
  std::vector<float> e(x.size()), l(x.size()), p(x.size());
  expf_vectorised(x.data(), e.data(), x.size());
  logf_vectorised(x.data(), l.data(), x.size());
  powf_vectorised(x.data(), kProbeExponent, p.data(), x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!same_bits(e[i], std::exp(x[i])) || !same_bits(l[i], std::log(x[i])) ||
        !same_bits(p[i], std::pow(x[i], kProbeExponent)))
      return false;
  }
  return true;
}

}  // namespace

bool exact_float_math_vectorised() {
  static const bool vectorised = cpu_has_avx2_and_fma() && reproduces_library();
  return vectorised;
}

void exact_expf(const float* x, float* y, std::size_t n) {
  if (exact_float_math_vectorised()) return expf_vectorised(x, y, n);
  for (std::size_t i = 0; i < n; ++i) y[i] = std::exp(x[i]);
}

void exact_logf(const float* x, float* y, std::size_t n) {
  if (exact_float_math_vectorised()) return logf_vectorised(x, y, n);
  for (std::size_t i = 0; i < n; ++i) y[i] = std::log(x[i]);
}

void exact_powf(const float* x, float y, float* out, std::size_t n) {
  if (exact_float_math_vectorised()) return powf_vectorised(x, y, out, n);
  for (std::size_t i = 0; i < n; ++i) out[i] = std::pow(x[i], y);
}

}  // namespace tevanor
