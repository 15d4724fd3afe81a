// The last close of a file's old content once a rename has replaced it.
//
// That close frees the old content's blocks, and on a file system that
// discards freed blocks it waits for the disk, several milliseconds when
// the disk is busy. The frame does not need to wait there: the close is
// made on a thread of its own, in the order handed over, and the frame
// waits for all of them before its end (the syncs, the journal's removal),
// where a close that failed ends the run as it would have where it was
// handed over.
#pragma once

#include <string>

namespace tevanor {

// Closes `fd`, the old content of the output file `name` that a rename
// has replaced. Where no thread can be started for it, the close is made
// here, and a failure ends the run at once.
void close_replaced_content(int fd, std::string name);

// Returns once every close handed over has been made. The first that
// failed ends the run with "tevanor: cannot close file "NAME": REASON"
// (exit status 127).
void finish_replaced_closes();

}  // namespace tevanor
