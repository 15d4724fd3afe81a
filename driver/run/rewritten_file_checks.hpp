// The files a frame rewrites whole, checked at start-up.
//
// Every frame replaces the descriptors, the rewritten text files,
// "storm_center" and the record of frames held ("tevanor.frames"): it
// writes each anew beside it as NAME.new (beside the target, for a
// symbolic link of that name) and renames that over it. Whatever is left
// under NAME.new is removed then (create_fresh_file), but a directory is
// not; so a run whose frames could not rewrite a file is refused before it
// creates or changes any file (exit status 127) when
//   - "storm_center" or the record of frames is a regular file, or a link
//     to one, that the run may not open for writing (its mode, or its
//     target's), as an output file that cannot be opened is (the output
//     files are opened at start-up, which refuses them the same way and
//     removes the files that start-up created):
//       tevanor: cannot open file "storm_center": Permission denied
//   - NAME.new is a directory:
//       tevanor: file "basic_std.ctl" cannot be rewritten: each frame writes
//       it to "basic_std.ctl.new" and renames that over "basic_std.ctl", and
//       "basic_std.ctl.new" is a directory; remove the directory or move it
//       away, then run again
// Other kinds of file are not opened here: an output file that is a pipe,
// a device or a directory is refused before (output_file_kinds.hpp),
// "storm_center" and the record of frames by their readers, and a link to
// nothing is left to the frame.
#pragma once

#include "output_file_set.hpp"

namespace tevanor {

// Checks the rewritten files of the set that the run's switches select,
// "storm_center" and "tevanor.frames".
void check_rewritten_files(const OutputFileSet& files);

}  // namespace tevanor
