/*
 * Wraps std::to_chars so that every number text is independent of the locale. Each call writes
 * into a 400-character stack buffer and copies the text up to the end pointer. The fixed and
 * scientific forms take an explicit precision, while the shortest forms take none.
 */
#include "number_text.hpp"

#include <charconv>
#include <cstddef>
#include <cstdlib>

namespace tevanor {

namespace {
constexpr int kBufferSize = 400;  // enough for any fixed double with 60 decimals
}

std::string fixed_text(double value, int decimals) {
  char buf[kBufferSize];
  const auto r = std::to_chars(buf, buf + kBufferSize, value, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

std::string scientific_text(double value, int precision) {
  char buf[kBufferSize];
  const auto r =
      std::to_chars(buf, buf + kBufferSize, value, std::chars_format::scientific, precision);
  return std::string(buf, r.ptr);
}

std::string shortest_fixed_text(float value) {
  char buf[kBufferSize];
  const auto r = std::to_chars(buf, buf + kBufferSize, value, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string shortest_text(float value) {
  constexpr std::ptrdiff_t kLongestFixedText = 10;
  char buf[kBufferSize];
  const auto fixed = std::to_chars(buf, buf + kBufferSize, value, std::chars_format::fixed);
  // The ten-character limit counts the sign and the point. Example: 0.18 gives "0.18", but 1e-30
  // fails the limit and falls through to the general form.
  if (fixed.ec == std::errc() && fixed.ptr - buf <= kLongestFixedText)
    return std::string(buf, fixed.ptr);
  // Without a format argument, to_chars picks whichever of fixed or scientific notation is
  // shorter.
  const auto general = std::to_chars(buf, buf + kBufferSize, value);
  // A conversion error yields an empty text.
  return general.ec == std::errc() ? std::string(buf, general.ptr) : std::string();
}

int scientific_exponent(double value, int precision) {
  const std::string s = scientific_text(value, precision);
  // The exponent is parsed from after the 'e'. Example: "1.23e+03" gives 3.
  return std::atoi(s.c_str() + s.find('e') + 1);
}

}  // namespace tevanor
