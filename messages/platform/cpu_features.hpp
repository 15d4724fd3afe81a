// The instruction sets the vector forms of the kernels and of the record
// encoder need, as the C library found them when the process started: the
// processor has them and the system saves their registers. Asking the
// library runs no cpuid instruction, which on a virtual machine traps to
// the host (several microseconds each).
#pragma once

namespace tevanor {

// AVX2.
bool cpu_has_avx2();

// AVX2 and FMA: the variants the C library's exp, log and pow then run.
bool cpu_has_avx2_and_fma();

}  // namespace tevanor
