// The shortest texts of numbers that messages show.
#include "number_text.hpp"

#include <gtest/gtest.h>

using namespace tevanor;

namespace {

// shortest_text must give the fewest digits that read back as the same float: fixed form through
// 1e9, exponent form from 1e10, and negative zero keeps its sign.
TEST(NumberText, ShortestTextReadsBackAsTheValue) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.18f, "0.18"},         {720.0f, "720"},       {-0.0f, "-0"},
               {1e9f, "1000000000"},    {1e10f, "1e+10"},      {1e-6f, "0.000001"},
               {1e-30f, "1e-30"},       {3.4028235e38f, "3.4028235e+38"}};
  for (const auto& c : cases) EXPECT_EQ(shortest_text(c.value), c.text);
}

}  // namespace
