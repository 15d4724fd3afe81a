// Free-format (list-directed) output records.
//
// One write lists items; each becomes a piece:
//   text     its characters as they stand
//   integer  12 columns, right-justified
//   float    15 columns (7 significant digits)
//   double   25 columns (16 significant digits)
//   boolean  2 columns, " T" or " F"
// A separating blank stands before every piece but the first, except
// between two consecutive texts. A record starts with one blank. On a stream
// a record that already holds a piece is ended before a piece (a separating
// blank counts as one) that would make it 80 characters or longer.
// Into a text buffer there is no 80-column rule; the buffer's length is the
// record length and a piece that does not fit makes the write fail.
//
// Number formatting is locale-independent.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tevanor {

// The 15-column piece of a single-precision real.
std::string free_format_real(float value);
// The 25-column piece of a double-precision real.
std::string free_format_double(double value);
// The 12-column piece of a 32-bit integer.
std::string free_format_integer(std::int32_t value);

class FreeFormat {
 public:
  FreeFormat& text(std::string_view value);
  FreeFormat& integer(std::int32_t value);
  FreeFormat& real(float value);
  FreeFormat& dble(double value);
  FreeFormat& boolean(bool value);

  // Stream layout: the lines of the write, without line ends. A write
  // without items gives one empty line.
  std::vector<std::string> records() const;
  // Writes records() to the stream, each followed by a line end.
  void write(std::ostream& out) const;

  // Buffer layout: a text of `length` characters, blank-filled, first
  // position blank. Returns false when a piece does not fit; `out` then
  // holds the pieces that did fit.
  bool to_buffer(std::size_t length, std::string& out) const;

 private:
  struct Piece {
    std::string chars;
    bool is_text;
  };
  std::vector<Piece> pieces_;
};

}  // namespace tevanor
