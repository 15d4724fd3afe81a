/*
 * On x86-64 or SSE2 builds, ORs the denormals-are-zero bit into the current MXCSR. Other builds
 * compile it to nothing.
 */
#include "float_mode.hpp"

#if defined(__x86_64__) || defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace tevanor {

namespace {
#if defined(__x86_64__) || defined(__SSE2__)
constexpr unsigned kDenormalsAreZero = 0x0040;  // MXCSR bit 6
#endif
}  // namespace

void treat_denormals_as_zero() {
#if defined(__x86_64__) || defined(__SSE2__)
  _mm_setcsr(_mm_getcsr() | kDenormalsAreZero);
#endif
}

}  // namespace tevanor
