/*
 * Tests the fixed-length string helpers: trimming only trailing blanks, cutting or padding to a
 * length, assigning into a string while keeping its current length, and comparing with trailing
 * blanks ignored.
 */
#include "text.hpp"

#include <gtest/gtest.h>

using namespace tevanor;

TEST(Text, TrimRightKeepsLeadingBlanks) {
  EXPECT_EQ(trim_right("  ab  "), "  ab");
  EXPECT_EQ(trim_right("    "), "");
  EXPECT_EQ(trim_right(""), "");
}

TEST(Text, PaddedCutsOrPads) {
  EXPECT_EQ(padded("AL", 1), "A");
  EXPECT_EQ(padded("9", 2), "9 ");
  EXPECT_EQ(padded("", 3), "   ");
}

TEST(Text, AssignPaddedKeepsDeclaredLength) {
  std::string dest(10, 'x');
  assign_padded(dest, "This warning code");
  EXPECT_EQ(dest, "This warni");
  std::string shorter(5, 'x');
  assign_padded(shorter, "ab");
  EXPECT_EQ(shorter, "ab   ");
}

TEST(Text, EqualTrimmedIgnoresTrailingBlanksOnly) {
  EXPECT_TRUE(equal_trimmed("abc  ", "abc"));
  EXPECT_FALSE(equal_trimmed(" abc", "abc"));
}
