#include "cpu_features.hpp"

#include <gtest/gtest.h>

namespace tevanor {
namespace {

// The C library's answer is the compiler's own probe of the processor.
TEST(CpuFeatures, AgreeWithTheCompilersProbe) {
  const bool avx2 = __builtin_cpu_supports("avx2");
  const bool fma = __builtin_cpu_supports("fma");
  EXPECT_EQ(cpu_has_avx2(), avx2);
  EXPECT_EQ(cpu_has_avx2_and_fma(), avx2 && fma);
}

}  // namespace
}  // namespace tevanor
