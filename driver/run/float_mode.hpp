// The floating-point mode of the run.
#pragma once

namespace tevanor {

// Makes the processor treat denormal operands as zero, in single and double
// precision, for the rest of the process (and the threads it starts later).
// Denormal results are kept: only their use as an operand reads them as
// zero. Does nothing on processors without such a mode switch.
void treat_denormals_as_zero();

}  // namespace tevanor
