// The output files of a run must be regular files.
//
// Every frame appends to the data and text files and rewrites the
// descriptors and the column descriptions of the products the switches
// select. A name among them given to something else, a named pipe, a
// device, a socket or a directory (or a link to one), would block the
// run's open for ever or swallow the frame's records; so start-up refuses
// it before any file is written or opened (exit status 127):
//   tevanor: output file "sigma_lev.dat" is a named pipe (FIFO), not a
//   regular file; put the forecast's file back, or run the forecast again
//   in a fresh directory
// The files are examined, never opened. A link whose target cannot be
// reached is left to the frame, as are the files of products the switches
// do not select, which the run never opens; "storm_center", the record of
// frames and the journal have their own checks.
#pragma once

#include "output_file_set.hpp"

namespace tevanor {

// Checks every selected file of the set.
void check_output_file_kinds(const OutputFileSet& files);

}  // namespace tevanor
