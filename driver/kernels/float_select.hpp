// The smaller or the larger of two floats in one fixed machine form, so
// that every build stores the same bits: Release or Debug, vectorised or
// not, with or without the sanitizers.
//
// The run treats denormal operands as zero (run/float_mode), and a min or
// max whose chosen operand is a denormal can then give two answers. The
// processor's min and max instructions read the operand as zero and give a
// zero of its sign; a comparison followed by a branch or a bitwise select
// keeps the denormal itself. For std::min, std::max and a ternary the
// compiler picks either form, and picks differently with the optimisation
// level, the vectoriser and the sanitizers' checks. These two are the
// instructions themselves in every build, one line of assembly each (SSE,
// which every x86-64 processor has; the intrinsics would also clear the
// unused lanes of each operand, which slows the 4 x 4 interpolation by
// about half); code that must keep the denormal writes its select with the
// intrinsics (interp_kernels).
//
// Comparisons read a denormal as zero whatever the form, and so does an
// arithmetic operation taking the value as an operand; only a stored
// result can tell the two forms apart.
#pragma once

namespace tevanor {

// std::min(a, b): b when b < a, else a; by the min instruction, so a
// denormal result is a zero of its sign.
inline float min_of(float a, float b) {
  asm("minss %1, %0" : "+x"(b) : "x"(a));  // b = b < a ? b : a
  return b;
}

// std::max(a, b): b when a < b, else a; by the max instruction, so a
// denormal result is a zero of its sign.
inline float max_of(float a, float b) {
  asm("maxss %1, %0" : "+x"(b) : "x"(a));  // b = b > a ? b : a
  return b;
}

}  // namespace tevanor
