/*
 * Reads the C library's startup feature record through CPU_FEATURE_ACTIVE.
 */
#include "cpu_features.hpp"

#include <sys/platform/x86.h>

namespace tevanor {

bool cpu_has_avx2() { return CPU_FEATURE_ACTIVE(AVX2); }

bool cpu_has_avx2_and_fma() { return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(FMA); }

}  // namespace tevanor
