// Single-precision exp, log and pow, eight floats at a time with AVX2 and
// FMA, that return for every input exactly the float the C library's expf,
// logf and powf return on an x86-64 processor with AVX2 and FMA (where the
// library runs its own FMA-compiled variants). A caller that uses them
// therefore gets the same bits as with std::exp, std::log and std::pow.
//
// The method is the library's: exp works in double with a 32-entry table of
// 2^(i/32) and a degree-3 polynomial; log with a 16-entry table of
// reciprocals 1/c and log(c) and a degree-3 polynomial in z/c - 1; pow as
// 2^(y log2 x) with a 16-entry log2 table, a degree-5 polynomial and the
// same 2^(i/32) table. The tables, the constants and which products are
// fused into multiply-adds are the library's, so the rounding is the same
// step by step. Inputs outside the table path (exp: |x| >= 88, inf, NaN;
// log and pow: x zero, subnormal, negative, inf or NaN; pow: y zero, inf or
// NaN, or |y log2 x| near 126 and beyond) go lane by lane to std::exp,
// std::log and std::pow themselves.
//
// Verified against std::exp, std::log and std::pow (y = 0.28544) on all
// 2^32 float bit patterns of x on the processor the program runs on: no
// difference (tools/check_exact_float_math repeats it). The tests repeat a
// strided sweep and the hard cases, and at first use a sparse sweep checks
// that the C library at hand is the one the tables come from.
//
// The vector functions may only run where exact_float_math_vectorised() is
// true; the array functions choose by themselves.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

namespace tevanor {

// True when the processor has AVX2 and FMA and the vector forms give the C
// library's results on a sweep of some four thousand bit patterns (checked
// once): the vector functions may run.
bool exact_float_math_vectorised();

// out[i] = std::exp(x[i]), std::log(x[i]), std::pow(x[i], y) bit for bit,
// n values, vectorised where the processor allows.
void exact_expf(const float* x, float* out, std::size_t n);
void exact_logf(const float* x, float* out, std::size_t n);
void exact_powf(const float* x, float y, float* out, std::size_t n);

namespace exact_math_detail {

// 2^(i/32) as bits, less i << 47 (the exponent's share added back from the
// rounded multiple of 1/32).
extern const std::uint64_t kExp2Table[32];
// 1/c, log(c) and log2(c) for the 16 subintervals of [0x3f330000,
// 0x3fb30000) of the float bits.
extern const double kLogInvC[16];
extern const double kLogC[16];
extern const double kLog2C[16];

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

inline constexpr double kLog2A0 = 0x1.27616c9496e0bp-2;
inline constexpr double kLog2A1 = -0x1.71969a075c67ap-2;
inline constexpr double kLog2A2 = 0x1.ec70a6ca7baddp-2;
inline constexpr double kLog2A3 = -0x1.7154748bef6c8p-1;
inline constexpr double kLog2A4 = 0x1.71547652ab82bp+0;
inline constexpr double kExp2Shift = 0x1.8p47;             // rounds to a multiple of 1/32
inline constexpr double kExp2C0 = 0x1.c6af84b912394p-5;
inline constexpr double kExp2C1 = 0x1.ebfce50fac4f3p-3;
inline constexpr double kExp2C2 = 0x1.62e42ff0c52d6p-1;
// Bits 47..62 of y log2 x above which pow leaves the table path (|y log2 x|
// of about 126 and more).
inline constexpr std::int64_t kPowExponentTop = 0x80be;

// The lanes of mask (bit i for lane i) by std::exp / std::log / std::pow.
void expf_lanes(const float* x, float* out, int mask);
void logf_lanes(const float* x, float* out, int mask);
void powf_lanes(const float* x, float y, float* out, int mask);

// kExp2Table[ki % 32] of four 64-bit integers (the masked gather: it
// starts from defined values).
[[gnu::target("avx2,fma")]] inline __m256i exp2_table(__m256i ki) {
  const __m256i index = _mm256_and_si256(ki, _mm256_set1_epi64x(kExpTableMask));
  return _mm256_mask_i64gather_epi64(_mm256_setzero_si256(),
                                     reinterpret_cast<const long long*>(kExp2Table), index,
                                     _mm256_set1_epi64x(-1), 8);
}

// table[index[i]] for four lanes (the masked form: it starts from defined
// values).
[[gnu::target("avx2,fma")]] inline __m256d gather(const double* table, __m128i index) {
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, index, all, 8);
}

// 2^(ki / 32) for the integers ki in the low bits of the rounded doubles:
// the table's mantissa with the exponent's share added in.
[[gnu::target("avx2,fma")]] inline __m256d exp2_scale(__m256i ki) {
  return _mm256_castsi256_pd(
      _mm256_add_epi64(exp2_table(ki), _mm256_slli_epi64(ki, kExpExponentShift)));
}

// exp of four floats, in double up to the last multiplication.
[[gnu::target("avx2,fma")]] inline __m256d expf_table_path(__m128 x) {
  const __m256d xd = _mm256_cvtps_pd(x);
  const __m256d inv = _mm256_set1_pd(kInvLn2Times32);
  const __m256d shift = _mm256_set1_pd(kExpShift);
  __m256d kd = _mm256_fmadd_pd(inv, xd, shift);
  const __m256i ki = _mm256_castpd_si256(kd);
  kd = _mm256_sub_pd(kd, shift);
  const __m256d r = _mm256_fmsub_pd(inv, xd, kd);
  const __m256d s = exp2_scale(ki);
  const __m256d z = _mm256_fmadd_pd(_mm256_set1_pd(kExpC0), r, _mm256_set1_pd(kExpC1));
  const __m256d r2 = _mm256_mul_pd(r, r);
  __m256d y = _mm256_fmadd_pd(_mm256_set1_pd(kExpC2), r, _mm256_set1_pd(1.0));
  y = _mm256_fmadd_pd(z, r2, y);
  return _mm256_mul_pd(y, s);
}

// x = 2^k z with the bits of z in the table range, and the subinterval
// (0..15) of z, for eight floats.
struct LogSplit {
  __m256i iz, k, index;
};

[[gnu::target("avx2,fma")]] inline LogSplit split_for_log(__m256i ix) {
  const __m256i tmp = _mm256_sub_epi32(ix, _mm256_set1_epi32(kLogOffset));
  LogSplit split;
  split.index = _mm256_and_si256(_mm256_srli_epi32(tmp, 19), _mm256_set1_epi32(15));
  split.k = _mm256_srai_epi32(tmp, 23);
  split.iz = _mm256_sub_epi32(ix, _mm256_and_si256(tmp, _mm256_set1_epi32(kLogExponentMask)));
  return split;
}

// The low (Half 0) or high (Half 1) four lanes.
template <int Half>
[[gnu::target("avx2,fma")]] inline __m128i half_of(__m256i v) {
  if constexpr (Half == 0) return _mm256_castsi256_si128(v);
  else return _mm256_extracti128_si256(v, 1);
}

// The table step shared by log and log2 for four of the split floats: the
// reduced argument r = z/c - 1, the exponent k and the table's log of c.
struct LogTerms {
  __m256d r, k, logc;
};

template <int Half>
[[gnu::target("avx2,fma")]] inline LogTerms log_terms(const LogSplit& split,
                                                      const double* log_table) {
  const __m128i k = half_of<Half>(split.k), index = half_of<Half>(split.index);
  const __m256d z = _mm256_cvtps_pd(_mm_castsi128_ps(half_of<Half>(split.iz)));
  const __m256d invc = gather(kLogInvC, index);
  const __m256d logc = gather(log_table, index);
  return {_mm256_fmadd_pd(z, invc, _mm256_set1_pd(-1.0)), _mm256_cvtepi32_pd(k), logc};
}

// log of four of the split floats, in double.
template <int Half>
[[gnu::target("avx2,fma")]] inline __m256d logf_table_path(const LogSplit& split) {
  const LogTerms t = log_terms<Half>(split, kLogC);
  const __m256d r = t.r;
  const __m256d y0 = _mm256_fmadd_pd(t.k, _mm256_set1_pd(kLn2), t.logc);
  __m256d y = _mm256_fmadd_pd(r, _mm256_set1_pd(kLogA1), _mm256_set1_pd(kLogA2));
  const __m256d r2 = _mm256_mul_pd(r, r);
  const __m256d y0r = _mm256_add_pd(r, y0);
  y = _mm256_fmadd_pd(r2, _mm256_set1_pd(kLogA0), y);
  return _mm256_fmadd_pd(r2, y, y0r);
}

// 2^t of four doubles, the scaled table form of exp.
[[gnu::target("avx2,fma")]] inline __m256d exp2_table_path(__m256d t) {
  const __m256d shift = _mm256_set1_pd(kExp2Shift);
  __m256d kd = _mm256_add_pd(t, shift);
  const __m256i ki = _mm256_castpd_si256(kd);
  kd = _mm256_sub_pd(kd, shift);
  const __m256d r = _mm256_sub_pd(t, kd);
  const __m256d s = exp2_scale(ki);
  const __m256d z = _mm256_fmadd_pd(r, _mm256_set1_pd(kExp2C0), _mm256_set1_pd(kExp2C1));
  const __m256d r2 = _mm256_mul_pd(r, r);
  __m256d y = _mm256_fmadd_pd(r, _mm256_set1_pd(kExp2C2), _mm256_set1_pd(1.0));
  y = _mm256_fmadd_pd(z, r2, y);
  return _mm256_mul_pd(y, s);
}

// log2 of four of the split floats, in double.
template <int Half>
[[gnu::target("avx2,fma")]] inline __m256d log2_table_path(const LogSplit& split) {
  const LogTerms t = log_terms<Half>(split, kLog2C);
  const __m256d r = t.r;
  const __m256d y0 = _mm256_add_pd(t.k, t.logc);
  const __m256d p1 = _mm256_fmadd_pd(r, _mm256_set1_pd(kLog2A0), _mm256_set1_pd(kLog2A1));
  const __m256d p2 = _mm256_fmadd_pd(r, _mm256_set1_pd(kLog2A2), _mm256_set1_pd(kLog2A3));
  const __m256d r2 = _mm256_mul_pd(r, r);
  const __m256d q = _mm256_fmadd_pd(r, _mm256_set1_pd(kLog2A4), y0);
  const __m256d r4 = _mm256_mul_pd(r2, r2);
  const __m256d q2 = _mm256_fmadd_pd(r2, p2, q);
  return _mm256_fmadd_pd(p1, r4, q2);
}

// Bits 47..62 of four doubles beyond kPowExponentTop, as a mask of 64-bit lanes.
[[gnu::target("avx2,fma")]] inline __m256i pow_out_of_range(__m256d ylogx) {
  const __m256i top = _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(ylogx), 47),
                                       _mm256_set1_epi64x(0xffff));
  return _mm256_cmpgt_epi64(top, _mm256_set1_epi64x(kPowExponentTop));
}

[[gnu::target("avx2,fma")]] inline __m256 join(__m256d low, __m256d high) {
  return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

// Lanes of mask handed to the scalar library function of `lanes`
// (expf_lanes or logf_lanes).
[[gnu::target("avx2,fma")]] inline __m256 scalar_lanes(__m256 x, __m256 y, int mask,
                                                       void (*lanes)(const float*, float*, int)) {
  alignas(32) float xs[8], ys[8];
  _mm256_store_ps(xs, x);
  _mm256_store_ps(ys, y);
  lanes(xs, ys, mask);
  return _mm256_load_ps(ys);
}

[[gnu::target("avx2,fma")]] inline __m256 powf_special(__m256 x, float y, __m256 out, int mask) {
  alignas(32) float xs[8], outs[8];
  _mm256_store_ps(xs, x);
  _mm256_store_ps(outs, out);
  powf_lanes(xs, y, outs, mask);
  return _mm256_load_ps(outs);
}

// Positive normal floats: the lanes of x that are not (zero, subnormal,
// negative, inf, NaN), as a mask of 32-bit lanes.
[[gnu::target("avx2,fma")]] inline __m256i outside_positive_normals(__m256i ix) {
  return _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(kSmallestNormal), ix),
                         _mm256_cmpgt_epi32(ix, _mm256_set1_epi32(kLargestFinite)));
}

}  // namespace exact_math_detail

// std::exp of eight floats, bit for bit.
[[gnu::target("avx2,fma")]] inline __m256 exact_expf8(__m256 x) {
  using namespace exact_math_detail;
  const __m256i top = _mm256_and_si256(_mm256_srli_epi32(_mm256_castps_si256(x), 20),
                                       _mm256_set1_epi32(0x7ff));
  const __m256i outside = _mm256_cmpgt_epi32(top, _mm256_set1_epi32(kExpTableTop));
  const int special = _mm256_movemask_ps(_mm256_castsi256_ps(outside));
  const __m256 y = join(expf_table_path(_mm256_castps256_ps128(x)),
                        expf_table_path(_mm256_extractf128_ps(x, 1)));
  return special ? scalar_lanes(x, y, special, expf_lanes) : y;
}

// std::log of eight floats, bit for bit.
[[gnu::target("avx2,fma")]] inline __m256 exact_logf8(__m256 x) {
  using namespace exact_math_detail;
  const __m256i ix = _mm256_castps_si256(x);
  const int special = _mm256_movemask_ps(_mm256_castsi256_ps(outside_positive_normals(ix)));
  const LogSplit split = split_for_log(ix);
  const __m256 y = join(logf_table_path<0>(split), logf_table_path<1>(split));
  return special ? scalar_lanes(x, y, special, logf_lanes) : y;
}

// std::pow(x, y) of eight floats x, bit for bit.
[[gnu::target("avx2,fma")]] inline __m256 exact_powf8(__m256 x, float y) {
  using namespace exact_math_detail;
  const std::uint32_t iy = std::bit_cast<std::uint32_t>(y);
  // y of zero, inf or NaN: the library's own rules.
  if (2 * iy - 1 >= 2 * static_cast<std::uint32_t>(kLargestFinite) + 1)
    return powf_special(x, y, x, 0xff);
  const __m256i ix = _mm256_castps_si256(x);
  int special = _mm256_movemask_ps(_mm256_castsi256_ps(outside_positive_normals(ix)));
  const LogSplit split = split_for_log(ix);
  const __m256d yd = _mm256_set1_pd(static_cast<double>(y));
  const __m256d low = _mm256_mul_pd(yd, log2_table_path<0>(split));
  const __m256d high = _mm256_mul_pd(yd, log2_table_path<1>(split));
  special |= _mm256_movemask_pd(_mm256_castsi256_pd(pow_out_of_range(low))) |
             _mm256_movemask_pd(_mm256_castsi256_pd(pow_out_of_range(high))) << 4;
  const __m256 out = join(exp2_table_path(low), exp2_table_path(high));
  return special ? powf_special(x, y, out, special) : out;
}

}  // namespace tevanor
