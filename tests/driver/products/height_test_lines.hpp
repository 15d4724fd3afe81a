// Descriptor texts the height-level and height-cylinder tests share: the
// ten lines of the 39-height ZDEF level list, worked out from the
// free-format record rules (a record blank, each value in 15 columns --
// 7 significant digits right-justified in 11, then 4 blanks -- a blank
// before every further value, the record ended before a value that would
// reach column 80).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace tevanor::test {

// One value's 15 columns; every height of the table has 8 characters.
inline std::string level_piece(const std::string& digits) {
  std::string piece(3, ' ');
  piece += digits;
  piece.append(4, ' ');
  return piece;
}

// A record line: a blank before each value's columns, and one after the
// last when the record goes on to another line.
inline std::string level_line(std::initializer_list<const char*> values, bool continued) {
  std::string line;
  for (const char* value : values) {
    line += ' ';
    line += level_piece(value);
  }
  if (continued) line += ' ';
  return line;
}

inline std::vector<std::string> height_level_list() {
  return {
      level_line({"35.00000", "100.0000", "200.0000", "400.0000"}, true),
      level_line({"600.0000", "800.0000", "1000.000", "1200.000"}, true),
      level_line({"1500.000", "1800.000", "2100.000", "2400.000"}, true),
      level_line({"2700.000", "3000.000", "3400.000", "3800.000"}, true),
      level_line({"4200.000", "4600.000", "5000.000", "5500.000"}, true),
      level_line({"6000.000", "6500.000", "7000.000", "7500.000"}, true),
      level_line({"8000.000", "8500.000", "9000.000", "9750.000"}, true),
      level_line({"10500.00", "11250.00", "12000.00", "13000.00"}, true),
      level_line({"14000.00", "15000.00", "16000.00", "17000.00"}, true),
      level_line({"18000.00", "19000.00", "20000.00"}, false),
  };
}

inline const std::string kBlankLine(54, ' ');
inline const std::string kOptionsLine = " OPTIONS sequential big_endian                        ";
inline const std::string kUndefLine = " UNDEF   0.10E+26";
inline const std::string kEndvarsLine = " ENDVARS                                              ";

}  // namespace tevanor::test
