// Fixed-format edit descriptors for the program's text files and lines.
//
//   fmt_i(v, w)       Iw     right-justified integer
//   fmt_i(v, w, m)    Iw.m   at least m digits, zero-filled
//   fmt_f(v, w, d)    Fw.d   fixed point, d decimals
//   fmt_e(v, w, d)    Ew.d   0.ddddE+xx (0.dddd+xxx past two exponent digits)
//   fmt_a(s, w)       Aw     leftmost w characters, or right-justified
// A value that does not fit its width gives w asterisks. Rounding is to
// nearest on the exact binary value; formatting ignores the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tevanor {

std::string fmt_i(std::int64_t value, int width);
std::string fmt_i(std::int64_t value, int width, int min_digits);
std::string fmt_f(double value, int width, int decimals);
std::string fmt_e(double value, int width, int decimals);
std::string fmt_a(std::string_view text, int width);

// The largest single-precision magnitude whose nearest integer fits a
// 32-bit integer (the largest float below 2^31): a value must not exceed it
// before nint turns it into a grid size, an offset or a count of minutes.
inline constexpr float kLargestRounded = 2147483520.0f;

// Nearest integer, halves away from zero.
std::int32_t nint(float value);
std::int32_t nint(double value);

}  // namespace tevanor
