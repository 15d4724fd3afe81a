// Single-precision exp and log, eight floats at a time with AVX2 and FMA,
// that return for every float input exactly the float the C library's
// expf and logf return on an x86-64 processor with AVX2 and FMA (where the
// library runs its own FMA-compiled variants). The results of a caller that
// uses them are therefore the same bits as with std::exp and std::log.
//
// The method is the library's: exp works in double with a 32-entry table of
// 2^(i/32) and a degree-3 polynomial, log with a 16-entry table of
// reciprocals and their logarithms around which a degree-3 polynomial
// corrects; the tables, the constants and which products are fused into
// multiply-adds are the library's, so the rounding is the same step by
// step. Inputs outside the table path (exp: |x| of about 88 and more, inf,
// NaN; log: zero, subnormal, negative, inf, NaN) go lane by lane to
// std::exp and std::log themselves.
//
// Verified by comparing against std::exp and std::log on all 2^32 float bit
// patterns on the processor the program runs on (no difference); the tests
// repeat a strided sweep and the hard cases.
//
// The vector functions may only run where exact_expf_logf_vectorised() is
// true; the array functions choose by themselves.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace tevanor {

// True when the processor has AVX2 and FMA: the vector functions may run
// and give the library's results.
bool exact_expf_logf_vectorised();

// y[i] = std::exp(x[i]) and y[i] = std::log(x[i]) bit for bit, n values,
// vectorised where the processor allows.
void exact_expf(const float* x, float* y, std::size_t n);
void exact_logf(const float* x, float* y, std::size_t n);

namespace exact_math_detail {

// 2^(i/32) as bits, less i << 47 (the exponent's share added back from the
// rounded multiple of 1/32).
extern const std::uint64_t kExp2Table[32];
// 1/c and log(c) for the 16 subintervals of [0x3f330000, 0x3fb30000):
// element 2i is 1/c, 2i + 1 is log(c).
extern const double kLogTable[32];

inline constexpr double kExpShift = 0x1.8p52;             // rounds to an integer
inline constexpr double kInvLn2Times32 = 0x1.71547652b82fep+5;
inline constexpr double kExpC0 = 0x1.c6af84b912394p-20;
inline constexpr double kExpC1 = 0x1.ebfce50fac4f3p-13;
inline constexpr double kExpC2 = 0x1.62e42ff0c52d6p-6;
inline constexpr std::int32_t kExpTableMask = 31;
inline constexpr int kExpExponentShift = 47;              // 52 - log2(32)
// Bits 20..30 of the float (exponent and three leading mantissa bits)
// above which exp leaves the table path: |x| >= 88, inf, NaN.
inline constexpr std::int32_t kExpTableTop = 0x42a;

inline constexpr double kLn2 = 0x1.62e42fefa39efp-1;
inline constexpr double kLogA0 = -0x1.00ea348b88334p-2;
inline constexpr double kLogA1 = 0x1.5575b0be00b6ap-2;
inline constexpr double kLogA2 = -0x1.ffffef20a4123p-2;
inline constexpr std::int32_t kLogOffset = 0x3f330000;    // start of the table range
inline constexpr std::int32_t kLogExponentMask = static_cast<std::int32_t>(0xff800000u);
inline constexpr std::int32_t kSmallestNormal = 0x00800000;
inline constexpr std::int32_t kLargestFinite = 0x7f7fffff;
inline constexpr std::int32_t kOneBits = 0x3f800000;

// The lanes of mask (bit i for lane i) by std::exp / std::log.
void expf_lanes(const float* x, float* y, int mask);
void logf_lanes(const float* x, float* y, int mask);

// exp of four floats, in double up to the last multiplication.
[[gnu::target("avx2,fma")]] inline __m256d expf_table_path(__m128 x) {
  const __m256d xd = _mm256_cvtps_pd(x);
  const __m256d inv = _mm256_set1_pd(kInvLn2Times32);
  const __m256d shift = _mm256_set1_pd(kExpShift);
  __m256d kd = _mm256_fmadd_pd(inv, xd, shift);
  const __m256i ki = _mm256_castpd_si256(kd);
  kd = _mm256_sub_pd(kd, shift);
  const __m256d r = _mm256_fmsub_pd(inv, xd, kd);
  const __m256i index = _mm256_and_si256(ki, _mm256_set1_epi64x(kExpTableMask));
  const __m256i t = _mm256_add_epi64(
      _mm256_mask_i64gather_epi64(_mm256_setzero_si256(),
                                  reinterpret_cast<const long long*>(kExp2Table), index,
                                  _mm256_set1_epi64x(-1), 8),
      _mm256_slli_epi64(ki, kExpExponentShift));
  const __m256d s = _mm256_castsi256_pd(t);
  const __m256d z = _mm256_fmadd_pd(_mm256_set1_pd(kExpC0), r, _mm256_set1_pd(kExpC1));
  const __m256d r2 = _mm256_mul_pd(r, r);
  __m256d y = _mm256_fmadd_pd(_mm256_set1_pd(kExpC2), r, _mm256_set1_pd(1.0));
  y = _mm256_fmadd_pd(z, r2, y);
  return _mm256_mul_pd(y, s);
}

// table[index[i]] for four lanes (the masked form: it starts from defined
// values).
[[gnu::target("avx2,fma")]] inline __m256d gather(const double* table, __m128i index) {
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, index, all, 8);
}

// log of four floats whose bits are ix, k the exponents relative to the
// table range, index the table subintervals (0..15), in double.
[[gnu::target("avx2,fma")]] inline __m256d logf_table_path(__m128i iz, __m128i k,
                                                           __m128i index) {
  const __m256d z = _mm256_cvtps_pd(_mm_castsi128_ps(iz));
  const __m128i pair = _mm_slli_epi32(index, 1);
  const __m256d invc = gather(kLogTable, pair);
  const __m256d logc = gather(kLogTable + 1, pair);
  const __m256d r = _mm256_fmadd_pd(z, invc, _mm256_set1_pd(-1.0));
  const __m256d y0 = _mm256_fmadd_pd(_mm256_cvtepi32_pd(k), _mm256_set1_pd(kLn2), logc);
  __m256d y = _mm256_fmadd_pd(r, _mm256_set1_pd(kLogA1), _mm256_set1_pd(kLogA2));
  const __m256d r2 = _mm256_mul_pd(r, r);
  const __m256d y0r = _mm256_add_pd(r, y0);
  y = _mm256_fmadd_pd(r2, _mm256_set1_pd(kLogA0), y);
  return _mm256_fmadd_pd(r2, y, y0r);
}

[[gnu::target("avx2,fma")]] inline __m256 join(__m256d low, __m256d high) {
  return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

// Lanes of mask handed to the scalar library functions.
[[gnu::target("avx2,fma")]] inline __m256 expf_special(__m256 x, __m256 y, int mask) {
  alignas(32) float xs[8], ys[8];
  _mm256_store_ps(xs, x);
  _mm256_store_ps(ys, y);
  expf_lanes(xs, ys, mask);
  return _mm256_load_ps(ys);
}

[[gnu::target("avx2,fma")]] inline __m256 logf_special(__m256 x, __m256 y, int mask) {
  alignas(32) float xs[8], ys[8];
  _mm256_store_ps(xs, x);
  _mm256_store_ps(ys, y);
  logf_lanes(xs, ys, mask);
  return _mm256_load_ps(ys);
}

}  // namespace exact_math_detail

// std::exp of eight floats, bit for bit.
[[gnu::target("avx2,fma")]] inline __m256 exact_expf8(__m256 x) {
  using namespace exact_math_detail;
  const __m256i top = _mm256_and_si256(_mm256_srli_epi32(_mm256_castps_si256(x), 20),
                                       _mm256_set1_epi32(0x7ff));
  const int special =
      _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(top, _mm256_set1_epi32(kExpTableTop))));
  const __m256 y = join(expf_table_path(_mm256_castps256_ps128(x)),
                        expf_table_path(_mm256_extractf128_ps(x, 1)));
  return special ? expf_special(x, y, special) : y;
}

// std::log of eight floats, bit for bit.
[[gnu::target("avx2,fma")]] inline __m256 exact_logf8(__m256 x) {
  using namespace exact_math_detail;
  const __m256i ix = _mm256_castps_si256(x);
  const __m256i outside =
      _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(kSmallestNormal), ix),
                      _mm256_cmpgt_epi32(ix, _mm256_set1_epi32(kLargestFinite)));
  const int special = _mm256_movemask_ps(_mm256_castsi256_ps(outside));
  const __m256i tmp = _mm256_sub_epi32(ix, _mm256_set1_epi32(kLogOffset));
  const __m256i index = _mm256_and_si256(_mm256_srli_epi32(tmp, 19), _mm256_set1_epi32(15));
  const __m256i k = _mm256_srai_epi32(tmp, 23);
  const __m256i iz =
      _mm256_sub_epi32(ix, _mm256_and_si256(tmp, _mm256_set1_epi32(kLogExponentMask)));
  __m256 y = join(logf_table_path(_mm256_castsi256_si128(iz), _mm256_castsi256_si128(k),
                                  _mm256_castsi256_si128(index)),
                  logf_table_path(_mm256_extracti128_si256(iz, 1), _mm256_extracti128_si256(k, 1),
                                  _mm256_extracti128_si256(index, 1)));
  // log(1) is exactly 0, which the table path misses by rounding.
  const __m256i one = _mm256_cmpeq_epi32(ix, _mm256_set1_epi32(kOneBits));
  y = _mm256_andnot_ps(_mm256_castsi256_ps(one), y);
  return special ? logf_special(x, y, special) : y;
}

}  // namespace tevanor
