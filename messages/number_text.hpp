// Locale-independent number texts (std::to_chars), correctly rounded to
// nearest on the exact binary value.
#pragma once

#include <string>

namespace tevanor {

// printf "%.*f" without the locale: `decimals` digits after the point.
std::string fixed_text(double value, int decimals);
// printf "%.*e" without the locale: one digit, point, `precision` digits,
// "e", sign and at least two exponent digits.
std::string scientific_text(double value, int precision);
// The shortest fixed-point text that reads back as `value` exactly: no
// point for a whole number ("360"), the digits a fraction needs ("180.25").
std::string shortest_fixed_text(float value);
// The shortest text that reads back as `value`, in fixed point while that
// takes at most 10 characters ("0.18", "720", "1000000000", "0.000001"),
// otherwise with an exponent ("1e-30", "3.4e+38"): for messages that show
// a number as a file or an argument may hold it.
std::string shortest_text(float value);
// The decimal exponent of scientific_text(value, precision).
int scientific_exponent(double value, int precision);

}  // namespace tevanor
