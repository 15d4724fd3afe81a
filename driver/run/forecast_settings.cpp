/*
 * Converts each kept setting between its value and the text the record of frames held stores. It
 * dispatches through std::visit on setting_slot(position).member, a variant of pointers to
 * integer, real and text members of RunSettings. Reading accepts only the exact text writing
 * produces, so a value read back equals the one written.
 */
#include "forecast_settings.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <variant>

#include "number_text.hpp"

namespace tevanor {

namespace {

constexpr char kQuote = '"';

// A number text read whole into `value`.
template <typename Number>
bool read_whole(std::string_view text, Number& value) {
  // Rejects empty text and any trailing character: "12x" fails because next stops at the x.
  const char* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && next == end && !text.empty();
}

}  // namespace

std::string setting_value_text(const RunSettings& settings, int position) {
  struct Text {
    const RunSettings& settings;
    std::string operator()(std::int32_t RunSettings::*m) const {
      return std::to_string(settings.*m);
    }
    std::string operator()(float RunSettings::*m) const { return shortest_text(settings.*m); }
    std::string operator()(std::string RunSettings::*m) const {
      return kQuote + settings.*m + kQuote;
    }
  };
  return std::visit(Text{settings}, setting_slot(position).member);
}

// Only the text setting_value_text gives is taken ("01", "1e1" or an
// unquoted text are not), so a record reads back as it was written.
bool read_setting_value(std::string_view text, int position, RunSettings& settings) {
  struct Read {
    std::string_view text;
    int position;
    RunSettings& settings;
    bool operator()(std::int32_t RunSettings::*m) const {
      std::int32_t value = 0;
      // Printing the value again refuses "01", which reads as 1 but is written "1".
      if (!read_whole(text, value) || std::to_string(value) != text) return false;
      settings.*m = value;
      return true;
    }
    bool operator()(float RunSettings::*m) const {
      float value = 0.0f;
      // Non-finite values are refused, and shortest_text must give the same text back, so "1e1"
      // fails.
      if (!read_whole(text, value) || !std::isfinite(value) || shortest_text(value) != text)
        return false;
      settings.*m = value;
      return true;
    }
    bool operator()(std::string RunSettings::*m) const {
      const std::size_t width = text_setting_width(position);
      // The text must be the width plus two quotation marks exactly. With a width of 4, "\"TEVA\""
      // has 6 characters, and the four between the marks are kept.
      if (text.size() != width + 2 || text.front() != kQuote || text.back() != kQuote)
        return false;
      settings.*m = std::string(text.substr(1, width));
      return true;
    }
  };
  return std::visit(Read{text, position, settings}, setting_slot(position).member);
}

std::size_t text_setting_width(int position) {
  const auto* member = std::get_if<std::string RunSettings::*>(&setting_slot(position).member);
  // The width is the length of the member's default value. For a number member get_if gives null,
  // and the width is 0.
  return member ? (RunSettings{}.**member).size() : 0;
}

int first_differing_setting(const RunSettings& kept, const RunSettings& run) {
  for (int position = kFirstKeptSetting; position <= kLastKeptSetting; ++position) {
    // The generic lambda compares with each member type's own ==, so reals compare by value and
    // texts by characters.
    const bool same = std::visit([&](auto member) { return kept.*member == run.*member; },
                                 setting_slot(position).member);
    if (!same) return position;
  }
  return 0;
}

}  // namespace tevanor
