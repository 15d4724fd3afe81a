// The floating-point mode of the run.
#pragma once

namespace tevanor {

// Makes the processor treat denormal operands as zero and flush denormal
// results to zero, in single and double precision, for the rest of the
// process. Does nothing on processors without such a mode switch.
void treat_denormals_as_zero();

}  // namespace tevanor
