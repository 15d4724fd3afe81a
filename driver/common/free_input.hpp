// Reading values by the free-format (list-directed) input rules.
//
// A value starts after leading blanks and ends at the first blank, comma or
// slash after it, or at the end of the text:
//   integer  an optionally signed decimal whole number ("1", "01", "+1", "-7")
//   real     an optionally signed decimal number with or without a fraction
//            and an optional exponent introduced by E or D, either case
//            ("5", "5.", "0.25", ".5", "2.5E1", "2.5D1", "-1.e-3")
//   text     the characters of the value; a value enclosed in apostrophes or
//            quotation marks may hold blanks, commas and slashes and loses
//            its marks (a doubled mark inside stands for one mark); the value
//            is cut or blank-padded on the right to the width of the result
// Tabs, carriage returns and line ends count as blanks, so a reader over a
// whole file takes values separated by blanks, commas or lines.
//
// Forms outside these are refused rather than guessed at: a repeat count
// ("2*1"), a real for an integer ("5."), a null value (a comma or slash
// where a value belongs), a quoted text without its closing mark, a number
// that does not fit the type. A refused read leaves the value unchanged,
// and the reader tells why it was refused and what the value's characters
// were, so that a message can show the value as it was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tevanor {

// Why a read took no value.
enum class FreeReadFault {
  None,          // a value was read
  NoValue,       // the input ends (or a slash, or a null value) where the value belongs
  NotOfTheType,  // characters that are no value of the type ("x5", "5." for an integer)
  OutOfRange,    // a number of the type's form that the type cannot hold ("9999999999")
};

// Reads the first value of `text`; text after it is ignored. False when the
// text holds no value of the type (empty, only blanks, a letter where a
// number belongs, ...).
bool read_free_integer(std::string_view text, std::int32_t& value);
bool read_free_real(std::string_view text, float& value);
// The value is cut or blank-padded to value.size() (its declared width).
bool read_free_text(std::string_view text, std::string& value);

// Takes several values in turn from one text. Values are separated by
// blanks or by one comma with optional blanks around it; a slash ends the
// input, so every read after it fails. A failed read leaves its value
// unchanged and the reader where it was.
class FreeInputReader {
 public:
  explicit FreeInputReader(std::string_view text) : text_(text) {}

  bool integer(std::int32_t& value);
  bool real(float& value);
  bool text(std::string& value);

  // Why the last read was refused (None after a read that took a value).
  FreeReadFault fault() const { return fault_; }
  // The characters of the last value read or refused (empty with NoValue).
  std::string_view token() const { return token_; }

  // Characters not yet consumed.
  std::string_view rest() const { return text_.substr(pos_); }

 private:
  // Finds the next value's characters; false at the end of the input, at a
  // slash or at a null value.
  bool next_token(std::string_view& token, std::size_t& end);
  void advance_past(std::size_t end);
  // Notes the outcome of a read; true when it took a value.
  bool took(FreeReadFault fault, std::size_t end);

  std::string_view text_;
  std::size_t pos_ = 0;
  FreeReadFault fault_ = FreeReadFault::None;
  std::string_view token_;
};

}  // namespace tevanor
