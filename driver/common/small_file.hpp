// Reading a small text file the run is handed (such as "storm_center")
// without blocking and without reading more than a bound: a named pipe, a
// device, a directory or a link to one is refused before it is opened for
// reading, and a file larger than the bound is refused, not read whole.
#pragma once

#include <cstddef>
#include <string>

namespace tevanor {

enum class SmallFileFault {
  None,
  Missing,       // nothing of that name
  DanglingLink,  // a symbolic link whose target cannot be reached
  NotRegular,    // a directory, a named pipe, a device or a socket
  TooLarge,      // more bytes than the bound
  CannotRead,    // the system refuses to examine, open or read it
};

struct SmallFileRead {
  SmallFileFault fault = SmallFileFault::None;
  int error = 0;         // the errno of Missing, DanglingLink and CannotRead
  std::string kind;      // NotRegular: file_kind_text (output_file.hpp) of what it is
  std::string content;   // None: the file's bytes
};

// Reads the regular file `path` (or the regular file a symbolic link of
// that name leads to) when it holds at most `limit` bytes.
SmallFileRead read_small_file(const std::string& path, std::size_t limit);

// What is wrong with a file that read_small_file refused, for a message
// that names the file first: "does not exist", "is a symbolic link whose
// target cannot be reached (REASON)", "is a named pipe (FIFO), not a
// regular file", "holds more than LIMIT bytes", "cannot be read (REASON)".
std::string small_file_fault_text(const SmallFileRead& read, std::size_t limit);

}  // namespace tevanor
