/*
 * Splits a text into values by the free-format rules and converts each one to an integer, a real
 * or a padded text. A FreeInputReader keeps a position in the text. Each read finds the next token
 * with next_token, converts it with one of the helpers below, and hands the outcome to took. took
 * records the fault and moves past the value and one following comma only when the read succeeds,
 * so a refused read leaves the position where it was. Reals are first rewritten into the form
 * from_chars accepts. The read_free_* functions build a fresh reader for a single value.
 */
#include "free_input.hpp"

#include <charconv>
#include <system_error>

#include "text.hpp"

namespace tevanor {

namespace {

// Tabs, carriage returns and line ends count as blanks, so line breaks separate values just as
// spaces do.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A comma or a slash ends an unquoted value: in "5/" the token is "5".
bool is_separator(char c) { return is_blank(c) || c == ',' || c == '/'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_quote(char c) { return c == '\'' || c == '"'; }

std::size_t skip_blanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  return pos;
}

// End of an unquoted value that starts at `start`.
std::size_t value_end(std::string_view text, std::size_t start) {
  std::size_t end = start;
  while (end < text.size() && !is_separator(text[end])) ++end;
  return end;
}

// Number of digits at the start of text.
std::size_t digit_run(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n])) ++n;
  return n;
}

// The token without a leading plus sign (from_chars takes only a minus).
std::string_view without_plus(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  return token;
}

// The shape is checked before from_chars is called, so only [sign] digits reach it. For example,
// "+-5" and "5." fail here as NotOfTheType, while "9999999999" passes the shape check and comes
// back from from_chars as OutOfRange. `value` is written only on success.
FreeReadFault parse_integer(std::string_view token, std::int32_t& value) {
  std::string_view body = token;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  if (body.empty() || digit_run(body) != body.size()) return FreeReadFault::NotOfTheType;
  // from_chars refuses a leading '+', so it is dropped; a '-' stays and from_chars reads it.
  const std::string_view number = without_plus(token);
  std::int32_t parsed = 0;
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed);
  if (ec == std::errc::result_out_of_range) return FreeReadFault::OutOfRange;
  if (ec != std::errc() || ptr != number.data() + number.size()) return FreeReadFault::NotOfTheType;
  value = parsed;
  return FreeReadFault::None;
}

// Checks the form [sign] digits [. [digits]] | [sign] . digits, then an
// optional exponent letter E or D (either case) with [sign] digits, and
// returns it with the exponent letter written as 'e'.
bool normalised_real(std::string_view token, std::string& out) {
  out.clear();
  std::size_t pos = 0;
  if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) {
    if (token[pos] == '-') out += '-';
    ++pos;
  }
  // The whole part may be empty: "+.5" builds ".5", with whole 0 and fraction 1. A '+' sign is
  // dropped and a '-' sign is copied.
  const std::size_t whole = digit_run(token.substr(pos));
  out.append(token.substr(pos, whole));
  pos += whole;
  std::size_t fraction = 0;
  if (pos < token.size() && token[pos] == '.') {
    ++pos;
    fraction = digit_run(token.substr(pos));
    out += '.';
    out.append(token.substr(pos, fraction));
    pos += fraction;
  }
  // A lone sign or a lone "." has no digit and is refused.
  if (whole + fraction == 0) return false;
  if (pos == token.size()) return true;
  const char letter = token[pos];
  // Any other character after the mantissa refuses the token: "5x" fails here, while "2.5D1" goes
  // on and becomes "2.5e1".
  if (letter != 'e' && letter != 'E' && letter != 'd' && letter != 'D') return false;
  ++pos;
  out += 'e';
  if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) {
    if (token[pos] == '-') out += '-';
    ++pos;
  }
  const std::size_t exponent = digit_run(token.substr(pos));
  // The exponent needs at least one digit and must reach the end of the token, so "2.5E" and
  // "2.5E1x" are both refused.
  if (exponent == 0 || pos + exponent != token.size()) return false;
  out.append(token.substr(pos, exponent));
  return true;
}

template <typename Real>
FreeReadFault parse_real(std::string_view token, Real& value) {
  std::string number;
  // After normalising, from_chars sees a plain decimal with an 'e' exponent: "-1.e-3" is read from
  // "-1.e-3" and "2.5D1" from "2.5e1", which gives 25.
  if (!normalised_real(token, number)) return FreeReadFault::NotOfTheType;
  Real parsed = 0;
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed);
  if (ec == std::errc::result_out_of_range) return FreeReadFault::OutOfRange;
  if (ec != std::errc() || ptr != number.data() + number.size()) return FreeReadFault::NotOfTheType;
  value = parsed;
  return FreeReadFault::None;
}

// Reads a quoted value whose opening mark stands at `start`; `end` is the
// position after the closing mark. False without a closing mark.
bool unquote(std::string_view text, std::size_t start, std::string& chars, std::size_t& end) {
  // A doubled mark adds one mark and scanning goes on: 'it''s' gives it's. `end` is written only
  // when the closing mark is found.
  const char mark = text[start];
  chars.clear();
  std::size_t i = start + 1;
  while (i < text.size()) {
    if (text[i] == mark) {
      if (i + 1 < text.size() && text[i + 1] == mark) {
        chars += mark;
        i += 2;
        continue;
      }
      end = i + 1;
      return true;
    }
    chars += text[i];
    ++i;
  }
  return false;
}

}  // namespace

bool FreeInputReader::next_token(std::string_view& token, std::size_t& end) {
  const std::size_t start = skip_blanks(text_, pos_);
  // A comma or a slash at the start of the value means a null value or the end of the input, and
  // both give NoValue. For example, in "1,,2" the second read meets the second comma.
  if (start >= text_.size() || text_[start] == ',' || text_[start] == '/') return false;
  end = value_end(text_, start);
  token = text_.substr(start, end - start);
  return true;
}

void FreeInputReader::advance_past(std::size_t end) {
  std::size_t pos = skip_blanks(text_, end);
  // Only one comma is consumed here, so a second comma is then seen as a null value.
  if (pos < text_.size() && text_[pos] == ',') pos = skip_blanks(text_, pos + 1);
  pos_ = pos;
}

bool FreeInputReader::took(FreeReadFault fault, std::size_t end) {
  fault_ = fault;
  // On a fault pos_ is not touched, so the caller can retry the same characters with another type.
  if (fault != FreeReadFault::None) return false;
  advance_past(end);
  return true;
}

bool FreeInputReader::integer(std::int32_t& value) {
  std::size_t end = 0;
  // token_ is cleared first so that it stays empty when there is no value.
  token_ = {};
  if (!next_token(token_, end)) return took(FreeReadFault::NoValue, end);
  return took(parse_integer(token_, value), end);
}

bool FreeInputReader::real(float& value) {
  std::size_t end = 0;
  token_ = {};
  if (!next_token(token_, end)) return took(FreeReadFault::NoValue, end);
  return took(parse_real(token_, value), end);
}

bool FreeInputReader::text(std::string& value) {
  std::size_t end = 0;
  token_ = {};
  if (!next_token(token_, end)) return took(FreeReadFault::NoValue, end);
  std::string chars;
  // The token stops at the first blank, comma or slash, but a quoted text may contain those
  // characters. So unquote scans text_ again from the token's offset, and `end` becomes the
  // position after the closing mark: "'a b',c" gives "a b", with end 5.
  const std::size_t start = static_cast<std::size_t>(token_.data() - text_.data());
  if (is_quote(token_.front())) {
    if (!unquote(text_, start, chars, end)) return took(FreeReadFault::NotOfTheType, end);
  } else {
    chars.assign(token_);
  }
  assign_padded(value, chars);
  return took(FreeReadFault::None, end);
}

bool read_free_integer(std::string_view text, std::int32_t& value) {
  // Each call builds its own reader, so anything after the first value is never looked at.
  return FreeInputReader(text).integer(value);
}

bool read_free_real(std::string_view text, float& value) {
  return FreeInputReader(text).real(value);
}

bool read_free_text(std::string_view text, std::string& value) {
  return FreeInputReader(text).text(value);
}

}  // namespace tevanor
