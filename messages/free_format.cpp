#include "free_format.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "number_text.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

constexpr std::size_t kRecordLimit = 80;
constexpr char kRecordStart = ' ';  // every record starts with one blank

std::string non_finite(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-Infinity" : "Infinity";
}

// Fixed or exponent form with `digits` significant digits. Fixed form is
// right-justified in `fixed_width` and followed by `trail` blanks; exponent
// form has `exp_digits` exponent digits and is right-justified in
// fixed_width + trail columns.
std::string real_piece(double value, int digits, int fixed_width, int trail,
                       int exp_digits) {
  const int total = fixed_width + trail;
  if (!std::isfinite(value)) return right_justified(non_finite(value), total);
  if (value == 0.0) {
    return right_justified(fixed_text(0.0, digits - 1), fixed_width) + blanks(trail);
  }
  // The exponent of the value rounded to `digits` significant digits.
  const int exponent = scientific_exponent(value, digits - 1);
  if (exponent >= -1 && exponent < digits) {
    std::string s = fixed_text(value, digits - 1 - exponent);
    if (s.find('.') == std::string::npos) s += '.';
    return right_justified(s, fixed_width) + blanks(trail);
  }
  // The value rounded to `digits` significant digits, shown as one digit,
  // the point and `digits` decimals, then E, the exponent's sign and digits.
  // The library gives digits - 1 decimals; a 0 completes the mantissa.
  const std::string s = scientific_text(value, digits - 1);
  const std::size_t e = s.find('e');
  const int exp_value = std::atoi(s.c_str() + e + 1);
  char expbuf[16];
  std::snprintf(expbuf, sizeof expbuf, "0E%c%0*d", exp_value < 0 ? '-' : '+',
                exp_digits, std::abs(exp_value));
  return right_justified(s.substr(0, e) + expbuf, total);
}

}  // namespace

std::string free_format_real(float value) {
  return real_piece(static_cast<double>(value), 7, 11, 4, 2);
}

std::string free_format_double(double value) {
  return real_piece(value, 16, 20, 5, 3);
}

std::string free_format_integer(std::int32_t value) {
  return right_justified(std::to_string(value), 12);
}

FreeFormat& FreeFormat::text(std::string_view value) {
  pieces_.push_back({std::string(value), true});
  return *this;
}

FreeFormat& FreeFormat::integer(std::int32_t value) {
  pieces_.push_back({free_format_integer(value), false});
  return *this;
}

FreeFormat& FreeFormat::real(float value) {
  pieces_.push_back({free_format_real(value), false});
  return *this;
}

FreeFormat& FreeFormat::dble(double value) {
  pieces_.push_back({free_format_double(value), false});
  return *this;
}

FreeFormat& FreeFormat::boolean(bool value) {
  pieces_.push_back({value ? " T" : " F", false});
  return *this;
}

std::vector<std::string> FreeFormat::records() const {
  std::vector<std::string> lines;
  if (pieces_.empty()) {
    lines.emplace_back();
    return lines;
  }
  std::string record(1, kRecordStart);
  auto put = [&](std::string_view chars) {
    // Only characters after the record's starting blank count as held: an
    // empty piece never leaves a record of one blank behind.
    if (record.size() > 1 && record.size() + chars.size() >= kRecordLimit) {
      lines.push_back(std::move(record));
      record.assign(1, kRecordStart);
    }
    record.append(chars);
  };
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    const bool separate = i > 0 && !(pieces_[i].is_text && pieces_[i - 1].is_text);
    if (separate) put(" ");
    put(pieces_[i].chars);
  }
  lines.push_back(std::move(record));
  return lines;
}

void FreeFormat::write(std::ostream& out) const {
  for (const auto& line : records()) out << line << '\n';
}

bool FreeFormat::to_buffer(std::size_t length, std::string& out) const {
  out.assign(length, ' ');
  std::size_t pos = length > 0 ? 1 : 0;
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    const bool separate = i > 0 && !(pieces_[i].is_text && pieces_[i - 1].is_text);
    const std::size_t need = pieces_[i].chars.size() + (separate ? 1 : 0);
    if (pos + need > length) return false;
    if (separate) ++pos;
    out.replace(pos, pieces_[i].chars.size(), pieces_[i].chars);
    pos += pieces_[i].chars.size();
  }
  return true;
}

}  // namespace tevanor
