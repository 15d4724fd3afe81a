/*
 * Checks the fixed-width edit helpers against hand-written texts, and checks that nint rounds
 * halves away from zero.
 */
#include "fixed_format.hpp"

#include <gtest/gtest.h>

using namespace tevanor;

TEST(FixedFormat, EditDescriptors) {
  // Each case holds a helper's result beside its expected text. A value too wide for its field
  // fills the field with asterisks, a width of 3 drops fmt_f's leading zero, and a three-digit
  // exponent takes the place of fmt_e's E.
  struct Case { std::string got, want; } cases[] = {
      {fmt_i(5, 4), "   5"},
      {fmt_i(5, 4, 3), " 005"},
      {fmt_i(-5, 4, 3), "-005"},
      {fmt_i(123, 2), "**"},
      {fmt_f(0.125, 5, 2), " 0.12"},  // ties go to the even neighbour of the exact value
      {fmt_f(0.375, 5, 2), " 0.38"},
      {fmt_f(-0.001, 5, 2), "-0.00"},
      {fmt_f(0.5, 4, 2), "0.50"},
      {fmt_f(0.5, 3, 2), ".50"},
      {fmt_f(1.0e25, 6, 1), "******"},
      {fmt_f(-12.34, 7, 1), "  -12.3"},
      {fmt_e(1.0, 12, 4), "  0.1000E+01"},
      {fmt_e(1.0, 10, 4), "0.1000E+01"},
      {fmt_e(1.0e200, 12, 4), "  0.1000+201"},
      {fmt_e(0.0, 12, 4), "  0.0000E+00"},
      {fmt_e(-0.00123456, 12, 4), " -0.1235E-02"},
      {fmt_a("ab", 5), "   ab"},
      {fmt_a("abcd", 2), "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FixedFormat, NintRoundsHalvesAwayFromZero) {
  EXPECT_EQ(nint(2.5f), 3);
  EXPECT_EQ(nint(-2.5f), -3);
  EXPECT_EQ(nint(2.4999f), 2);
  EXPECT_EQ(nint(-0.5), -1);
}
