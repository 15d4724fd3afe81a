/*
 * Checks the free-format readers: read_free_integer, read_free_real and read_free_text each take
 * one value from a string, and FreeInputReader takes values in turn across blanks, commas, slashes
 * and lines. Each table pairs a text with whether it is accepted and the value then stored. A
 * refused read must leave the destination as it was, so each case presets it to a marker (-99, or
 * 'x' in every character of a text).
 */
#include "free_input.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace tevanor;

namespace {

struct IntegerCase {
  const char* text;
  bool ok;
  std::int32_t value;
};

TEST(FreeInput, Integers) {
  // An integer is an optional sign and digits ending at a blank, comma, slash or the end. Digits
  // followed directly by other characters, a decimal point or an exponent are refused, and so is a
  // value past the 32-bit range. The lowest value is written -2147483647 - 1 because 2147483648
  // alone is out of int's range.
  const IntegerCase cases[] = {
      {"1", true, 1},           {"01", true, 1},          {"+1", true, 1},
      {"-1", true, -1},         {"   42  ", true, 42},    {"7,8", true, 7},
      {"7/", true, 7},          {"12 abc", true, 12},     {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"", false, 0},           {"    ", false, 0},       {"x", false, 0},
      {"5.", false, 0},         {"2*1", false, 0},        {"1e3", false, 0},
      {"+", false, 0},          {",1", false, 0},         {"/1", false, 0},
      {"2147483648", false, 0}, {"12abc", false, 0},
  };
  for (const auto& c : cases) {
    std::int32_t value = -99;
    EXPECT_EQ(read_free_integer(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : -99) << '"' << c.text << '"';
  }
}

struct RealCase {
  const char* text;
  bool ok;
  float value;
};

TEST(FreeInput, Reals) {
  // A real takes an E or D exponent in either case, and a point with no digits on one side. A
  // value beyond float's range (1e99), NaN and a repeat count such as 2*1.0 are refused.
  const RealCase cases[] = {
      {"5", true, 5.0f},        {"5.", true, 5.0f},        {"0.25", true, 0.25f},
      {"2.5E1", true, 25.0f},   {"2.5D1", true, 25.0f},    {"2.5e1", true, 25.0f},
      {"2.5d+1", true, 25.0f},  {".5", true, 0.5f},        {"-1.e-3", true, -0.001f},
      {"+0.1", true, 0.1f},     {" 3.5,", true, 3.5f},     {"0.00001", true, 0.00001f},
      {"", false, 0},           {".", false, 0},           {"E5", false, 0},
      {"2.5E", false, 0},       {"2.5E+", false, 0},       {"1.2.3", false, 0},
      {"abc", false, 0},        {"1e99", false, 0},        {"2*1.0", false, 0},
      {"nan", false, 0},
  };
  for (const auto& c : cases) {
    float value = -99.0f;
    EXPECT_EQ(read_free_real(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : -99.0f) << '"' << c.text << '"';
  }
}

struct TextCase {
  const char* text;
  std::size_t width;
  bool ok;
  const char* value;
};

TEST(FreeInput, Texts) {
  // A text fills the whole string, cut to its width or padded with blanks. Unquoted, it ends at a
  // blank, comma or slash. Quoted with ' or ", it keeps those separators, and a doubled quote
  // stands for one quote. An unclosed quote is refused and leaves the string untouched.
  const TextCase cases[] = {
      {"AL", 1, true, "A"},
      {"9", 2, true, "9 "},
      {"09", 2, true, "09"},
      {"  HWRF  x", 4, true, "HWRF"},
      {"ab,cd", 4, true, "ab  "},
      {"ab/cd", 4, true, "ab  "},
      {"'a b,c/d'", 8, true, "a b,c/d "},
      {"\"q r\"", 3, true, "q r"},
      {"'it''s'", 4, true, "it's"},
      {"''", 2, true, "  "},
      {"", 2, false, "xx"},
      {"   ", 2, false, "xx"},
      {",E", 2, false, "xx"},
      {"'open", 5, false, "xxxxx"},
  };
  for (const auto& c : cases) {
    std::string value(c.width, 'x');
    EXPECT_EQ(read_free_text(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

TEST(FreeInput, ReaderTakesValuesSeparatedByBlanksCommasAndLines) {
  FreeInputReader reader(" 23.5, -71.25\n  360.\n");
  float lat = 0, lon = 0, minutes = 0;
  EXPECT_TRUE(reader.real(lat));
  EXPECT_TRUE(reader.real(lon));
  EXPECT_TRUE(reader.real(minutes));
  EXPECT_EQ(lat, 23.5f);
  EXPECT_EQ(lon, -71.25f);
  EXPECT_EQ(minutes, 360.0f);
  float more = 7;
  EXPECT_FALSE(reader.real(more));
  EXPECT_EQ(more, 7.0f);
}

TEST(FreeInput, ReaderMixesTypes) {
  FreeInputReader reader("3 'a,b' 1.5D0");
  std::int32_t n = 0;
  std::string s(3, ' ');
  float r = 0;
  EXPECT_TRUE(reader.integer(n));
  EXPECT_TRUE(reader.text(s));
  EXPECT_TRUE(reader.real(r));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(s, "a,b");
  EXPECT_EQ(r, 1.5f);
}

TEST(FreeInput, ReaderStopsAtNullValueSlashAndBadValue) {
  float a = 0, b = 0;
  // Two commas in a row make a null value, which real() refuses. After a slash every read is
  // refused, so a second read fails as well.
  FreeInputReader nulls("1.0,,2.0");
  EXPECT_TRUE(nulls.real(a));
  EXPECT_FALSE(nulls.real(b));

  FreeInputReader slash("1.0 / 2.0");
  EXPECT_TRUE(slash.real(a));
  EXPECT_FALSE(slash.real(b));
  EXPECT_FALSE(slash.real(b));

  // A failed read does not consume: the value can be read as another type.
  FreeInputReader bad("abc 2");
  EXPECT_FALSE(bad.real(a));
  std::string word(3, ' ');
  EXPECT_TRUE(bad.text(word));
  EXPECT_TRUE(bad.real(b));
  EXPECT_EQ(b, 2.0f);
}

// Why a read is refused, and the value's characters, for the messages.
TEST(FreeInput, ReaderTellsWhyAReadIsRefused) {
  const struct {
    const char* text;
    bool integer;
    FreeReadFault fault;
    const char* token;
  } cases[] = {
      {"9999999999", true, FreeReadFault::OutOfRange, "9999999999"},
      {"3.5e38", false, FreeReadFault::OutOfRange, "3.5e38"},
      {"1e-50", false, FreeReadFault::OutOfRange, "1e-50"},
      {"5.", true, FreeReadFault::NotOfTheType, "5."},
      {"NaN,1", false, FreeReadFault::NotOfTheType, "NaN"},
      {"  ", false, FreeReadFault::NoValue, ""},
      {",1", true, FreeReadFault::NoValue, ""},
      {"-7 x", true, FreeReadFault::None, "-7"},
  };
  for (const auto& c : cases) {
    FreeInputReader reader(c.text);
    std::int32_t n = 0;
    float r = 0;
    // Whether the read fails or not, fault() tells the cause and token() holds the value's
    // characters; a leading comma or an all-blank text leaves token() empty.
    EXPECT_EQ(c.integer ? reader.integer(n) : reader.real(r), c.fault == FreeReadFault::None)
        << c.text;
    EXPECT_EQ(reader.fault(), c.fault) << c.text;
    EXPECT_EQ(reader.token(), c.token) << c.text;
  }
}

}  // namespace
