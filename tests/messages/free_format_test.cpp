/*
 * Tests the free-format writer: single, double and integer pieces of fixed width, and FreeFormat's
 * joining of pieces into records that wrap before column 80, its empty write, and its composition
 * into a blank-padded buffer.
 */
#include "free_format.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>

using namespace tevanor;

// Every single-precision piece is 15 characters wide; the fixed form leaves four trailing blanks
// where the exponent form puts E and two exponent digits.
TEST(FreeFormatPieces, SingleRealsAsWorkedOut) {
  struct Case { float value; const char* piece; } cases[] = {
      {25.5f, "   25.50000    "},
      {0.5f, "  0.5000000    "},
      {0.05f, "  5.0000000E-02"},
      {0.0f, "   0.000000    "},
      {-25.5f, "  -25.50000    "},
      {1234567.0f, "   1234567.    "},
      {1.0e25f, "  1.0000000E+25"},
      {-1.5e-7f, " -1.5000000E-07"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(free_format_real(c.value), c.piece) << c.value;
    EXPECT_EQ(free_format_real(c.value).size(), 15u);
  }
}

// The fixed form covers 0.1 through 9999999; 1e7 and the float just below 0.1 take the exponent
// form.
TEST(FreeFormatPieces, RangeLimitsOfTheFixedForm) {
  EXPECT_EQ(free_format_real(9999999.0f), "   9999999.    ");
  EXPECT_EQ(free_format_real(1.0e7f), "  1.0000000E+07");
  EXPECT_EQ(free_format_real(0.1f), "  0.1000000    ");
  EXPECT_EQ(free_format_real(0.099999994f), "  9.9999990E-02");
}

// Double pieces are 25 wide with a three-digit exponent; integer pieces are 12 wide and
// right-aligned.
TEST(FreeFormatPieces, DoubleRealsAndIntegers) {
  EXPECT_EQ(free_format_double(0.5), "  0.5000000000000000     ");
  EXPECT_EQ(free_format_double(0.0), "   0.000000000000000     ");
  EXPECT_EQ(free_format_double(1.0e-5), "  1.0000000000000000E-005");
  EXPECT_EQ(free_format_integer(189), "         189");
  EXPECT_EQ(free_format_integer(-5), "          -5");
}

// Each record begins with one blank and each number follows a separating blank, so four reals make
// 1 + 4 * 16 = 65 characters; a fifth would reach 81, so it starts the second record.
TEST(FreeFormatRecords, FiveRealsWrapBeforeColumn80) {
  FreeFormat w;
  for (int n = 0; n < 5; ++n) w.real(25.5f);
  const auto lines = w.records();
  ASSERT_EQ(lines.size(), 2u);
  const std::string v = "   25.50000    ";
  EXPECT_EQ(lines[0], " " + v + " " + v + " " + v + " " + v + " ");
  EXPECT_EQ(lines[0].size(), 65u);
  EXPECT_EQ(lines[1], " " + v);
}

// Consecutive texts join with nothing between them, while a number or logical, and a text after
// one, is set off by a blank.
TEST(FreeFormatRecords, TextsJoinNumbersSeparate) {
  FreeFormat w;
  w.text("ab").text("cd").integer(7).text("ef").boolean(true);
  const auto lines = w.records();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], " abcd            7 ef  T");
}

// A piece that would pass column 80 ends the current record and starts its own, as 9 + 75 = 84
// shows; a piece longer than a whole record stays unbroken, giving a 101-character record.
TEST(FreeFormatRecords, LongPieceStartsItsOwnRecord) {
  const std::string path(75, 'p');
  FreeFormat w;
  w.text("Reading ").text(path);
  const auto lines = w.records();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " Reading ");
  EXPECT_EQ(lines[1], " " + path);

  const std::string hundred(100, 'h');
  const auto one = FreeFormat().text(hundred).records();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].size(), 101u);
}

TEST(FreeFormatRecords, EmptyPiecesDoNotEndTheRecord) {
  // A record that holds only its starting blank takes a long piece itself:
  // an empty first text leaves no record of one blank behind.
  const std::string long79(79, 'q');
  const auto lines = FreeFormat().text("").text(long79).records();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], " " + long79);
  const auto empties = FreeFormat().text("").text("").text(std::string(100, 'r')).records();
  ASSERT_EQ(empties.size(), 1u);
  EXPECT_EQ(empties[0], " " + std::string(100, 'r'));
  // A record holding characters still ends before the piece.
  const auto wrapped = FreeFormat().text("a").text(long79).records();
  ASSERT_EQ(wrapped.size(), 2u);
  EXPECT_EQ(wrapped[0], " a");
  EXPECT_EQ(wrapped[1], " " + long79);
}

TEST(FreeFormatRecords, EmptyWriteIsEmptyLine) {
  std::ostringstream out;
  FreeFormat().write(out);
  EXPECT_EQ(out.str(), "\n");
}

// to_buffer pads the records with blanks to the given length and returns false when they do not
// fit: " abc" plus a blank and a 12-wide integer needs 17 of 10.
TEST(FreeFormatBuffer, WarningCompositionAndOverflow) {
  std::string buffer;
  ASSERT_TRUE(FreeFormat().text("Warning TOO MANY FILES in ").text("qmx_io").text(", line")
                  .integer(189).to_buffer(256, buffer));
  EXPECT_EQ(buffer.size(), 256u);
  EXPECT_EQ(buffer.substr(0, 52),
            " Warning TOO MANY FILES in qmx_io, line          189");
  EXPECT_EQ(buffer.find_last_not_of(' '), 51u);

  std::string small;
  EXPECT_FALSE(FreeFormat().text("abc").integer(1).to_buffer(10, small));
  EXPECT_TRUE(FreeFormat().text("abcdefghi").to_buffer(10, small));
  EXPECT_EQ(small, " abcdefghi");
}

// The previous LC_NUMERIC setting is restored before the check, so a failing expectation still
// leaves the process locale as it was.
TEST(FreeFormatPieces, LocaleDoesNotChangeTheDecimalPoint) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
  const std::string piece = free_format_real(25.5f);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(piece, "   25.50000    ");
}
