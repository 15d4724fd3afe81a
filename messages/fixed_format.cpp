/*
 * Builds fixed-width fields for integer, fixed-point, exponent and character edits. Each numeric
 * form makes its text with number_text's locale-free helpers, shortens it where a leading zero may
 * go, and passes it to fit. fit right-justifies the text, or gives width asterisks when it is
 * still too long. nint uses lround, so halves round away from zero.
 */
#include "fixed_format.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "number_text.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

// A negative width gives an empty string.
std::string stars(int width) { return std::string(width > 0 ? width : 0, '*'); }

std::string fit(const std::string& s, int width) {
  if (static_cast<int>(s.size()) > width) return stars(width);
  return right_justified(s, width);
}

}  // namespace

std::string fmt_i(std::int64_t value, int width) { return fmt_i(value, width, 1); }

std::string fmt_i(std::int64_t value, int width, int min_digits) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  // With Iw.0 a zero value keeps no digits at all.
  if (min_digits == 0 && value == 0) digits.clear();
  // Example: fmt_i(-5, 6, 3) pads "5" to "005", adds the sign to make "-005" and right-justifies
  // it to "  -005".
  if (static_cast<int>(digits.size()) < min_digits)
    digits.insert(0, min_digits - digits.size(), '0');
  if (value < 0) digits.insert(0, 1, '-');
  return fit(digits, width);
}

std::string fmt_f(double value, int width, int decimals) {
  if (!std::isfinite(value)) {
    return fit(std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf"), width);
  }
  std::string s = fixed_text(value, decimals);
  // Example: fmt_f(-0.25, 4, 2) gives "-0.25", which is five characters, so the zero after the
  // sign is dropped and "-.25" fits.
  if (static_cast<int>(s.size()) > width) {
    // The leading zero of a value below one is optional.
    const bool negative = s[0] == '-';
    const std::size_t zero = negative ? 1 : 0;
    if (s.size() > zero + 1 && s[zero] == '0' && s[zero + 1] == '.') s.erase(zero, 1);
  }
  return fit(s, width);
}

std::string fmt_e(double value, int width, int decimals) {
  if (!std::isfinite(value)) {
    return fit(std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf"), width);
  }
  // Mantissa 0.d1d2...dd and a decimal exponent one above printf's.
  int exponent = 0;
  std::string digits;
  // A zero value skips the library and prints as "0." plus `decimals` zeros with exponent E+00.
  if (value == 0.0) {
    digits.assign(decimals, '0');
  } else {
    const std::string s = scientific_text(std::fabs(value), decimals > 0 ? decimals - 1 : 0);
    const auto e = s.find('e');
    // The library's d.ddd form is shifted to 0.dddd. Example: 1234.5 with 3 decimals gives
    // "1.23e+03", so digits becomes "123", the exponent becomes 4, and the result is "0.123E+04".
    exponent = std::atoi(s.c_str() + e + 1) + 1;
    for (std::size_t p = 0; p < e; ++p)
      if (s[p] != '.') digits.push_back(s[p]);
  }
  char expbuf[16];
  if (std::abs(exponent) <= 99) {
    std::snprintf(expbuf, sizeof expbuf, "E%c%02d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
  } else {
    // Exponents of three digits drop the E so the sign takes its column, as in "0.123+100".
    std::snprintf(expbuf, sizeof expbuf, "%c%03d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
  }
  const std::string sign = value < 0 ? "-" : "";
  std::string s = sign + "0." + digits + expbuf;
  // The leading zero is dropped only when the full form is too wide.
  if (static_cast<int>(s.size()) > width) s = sign + "." + digits + expbuf;
  return fit(s, width);
}

std::string fmt_a(std::string_view text, int width) {
  // Text at least as long as the width is cut to its leftmost characters and never gives
  // asterisks.
  if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, width));
  return right_justified(text, width);
}

std::int32_t nint(float value) { return static_cast<std::int32_t>(std::lround(value)); }
std::int32_t nint(double value) { return static_cast<std::int32_t>(std::lround(value)); }

}  // namespace tevanor
