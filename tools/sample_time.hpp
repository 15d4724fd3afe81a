// Time stamps of the sample history file: "YYYY-MM-DD_HH:MM:SS", the model
// start plus the forecast minutes of a frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace tevanor::sample {

inline constexpr std::size_t kStampLength = 19;

struct CivilTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Days since 1970-01-01 of a proleptic Gregorian date.
inline std::int64_t days_from_civil(int year, int month, int day) {
  // Counting years from March puts the leap day at the end of a year, so January and February
  // belong to the previous year: 2000-02-29 is computed as year 1999.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  // Rounds down for negative years, so each 400-year era of 146097 days starts at a multiple of
  // 400.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Month index from March: March is 0, January is 10, February is 11.
  const std::int64_t mp = (month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The offset makes 1970-01-01 give 0: y=1969, era=4, yoe=369, doy=306, doe=135080, and
  // 4*146097+135080-719468 = 0.
  return era * 146097 + doe - 719468;
}

inline CivilTime civil_from_seconds(std::int64_t seconds) {
  constexpr std::int64_t kDay = 86400;
  // Floor division: -1 second gives days=-1 and rest=86399, that is 1969-12-31 23:59:59.
  std::int64_t days = seconds / kDay;
  std::int64_t rest = seconds % kDay;
  if (rest < 0) {
    rest += kDay;
    --days;
  }
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  CivilTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they move to the next calendar year.
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

inline int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Seconds since 1970-01-01 of a stamp, or nothing when the text is no valid
// stamp of years 1..9999.
inline std::optional<std::int64_t> parse_stamp(const std::string& text) {
  // The length check plus the digit and separator pattern leave only digits for std::stoi, so it
  // cannot throw.
  if (text.size() != kStampLength) return std::nullopt;
  static constexpr char kPattern[] = "dddd-dd-dd_dd:dd:dd";
  for (std::size_t n = 0; n < kStampLength; ++n) {
    const char c = text[n];
    if (kPattern[n] == 'd' ? (c < '0' || c > '9') : c != kPattern[n]) return std::nullopt;
  }
  const auto field = [&](std::size_t at, std::size_t len) {
    return std::stoi(text.substr(at, len));
  };
  const CivilTime t{field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2), field(17, 2)};
  // Digit-only fields are never negative, so only the upper limits and the year 0 and day 0 cases
  // need checks.
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > days_in_month(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return days_from_civil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 +
         t.second;
}

// The stamp of `start` plus `minutes` (rounded to whole seconds); nothing
// when the result leaves years 1..9999.
inline std::optional<std::string> stamp_after(std::int64_t start, double minutes) {
  // Rounded to whole seconds: 90.5 minutes gives 5430 s.
  const double offset = std::round(minutes * 60.0);
  // The negated comparison also rejects NaN, and the bound keeps the cast to int64 in range.
  if (!(std::fabs(offset) < 1.0e12)) return std::nullopt;
  const CivilTime t = civil_from_seconds(start + static_cast<std::int64_t>(offset));
  // Four-digit years keep the printed stamp at kStampLength characters.
  if (t.year < 1 || t.year > 9999) return std::nullopt;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d_%02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return std::string(buffer);
}

}  // namespace tevanor::sample
