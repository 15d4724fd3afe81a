/*
 * Reads a small file in three stages: lstat examines the name (following a symbolic link once with
 * stat), open takes it non-blocking, and fstat checks again what the descriptor actually refers to
 * before read_bounded copies the bytes. Every refusal is built by fault_of, so its content stays
 * empty and only the fault, the errno and, for NotRegular, the kind are set. small_file_fault_text
 * turns that result into the phrase that follows the file's name in a message.
 */
#include "small_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "output_file.hpp"

namespace tevanor {

namespace {

SmallFileRead fault_of(SmallFileFault fault, int error = 0) {
  SmallFileRead read;
  read.fault = fault;
  read.error = error;
  return read;
}

SmallFileRead not_regular(mode_t mode) {
  SmallFileRead read = fault_of(SmallFileFault::NotRegular);
  read.kind = file_kind_text(mode);
  return read;
}

// Reads at most limit + 1 bytes of the open file, so that a longer file is
// told apart without being read whole.
SmallFileRead read_bounded(int fd, std::size_t limit) {
  SmallFileRead read;
  char block[1024];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n == 0) return read;
    if (n < 0) {
      // An interrupted read is retried, not reported as CannotRead.
      if (errno == EINTR) continue;
      return fault_of(SmallFileFault::CannotRead, errno);
    }
    read.content.append(block, static_cast<std::size_t>(n));
    // The test follows each block, so the loop stops once the bound is passed. For example, with
    // limit 100 and a file of 101 bytes, the first read returns 101 bytes, 101 > 100 gives
    // TooLarge, and the content read so far is dropped.
    if (read.content.size() > limit) return fault_of(SmallFileFault::TooLarge);
  }
}

}  // namespace

std::string small_file_fault_text(const SmallFileRead& read, std::size_t limit) {
  switch (read.fault) {
    case SmallFileFault::Missing: return "does not exist";
    case SmallFileFault::DanglingLink:
      return std::string("is a symbolic link whose target cannot be reached (") +
             std::strerror(read.error) + ")";
    case SmallFileFault::NotRegular: return "is " + read.kind + ", not a regular file";
    case SmallFileFault::TooLarge: return "holds more than " + std::to_string(limit) + " bytes";
    case SmallFileFault::CannotRead:
      return std::string("cannot be read (") + std::strerror(read.error) + ")";
    // None gives empty text, so the text only means something for a refused read.
    case SmallFileFault::None: break;
  }
  return {};
}

SmallFileRead read_small_file(const std::string& path, std::size_t limit) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0)
    return fault_of(errno == ENOENT ? SmallFileFault::Missing : SmallFileFault::CannotRead, errno);
  // After a link is followed, status describes the target, so the regular-file and size tests
  // below apply to it.
  if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) != 0)
    return fault_of(SmallFileFault::DanglingLink, errno);
  if (!S_ISREG(status.st_mode)) return not_regular(status.st_mode);
  // The reported size refuses an oversized file before opening it; read_bounded still stops if the
  // file has grown since.
  if (static_cast<std::uintmax_t>(status.st_size) > limit) return fault_of(SmallFileFault::TooLarge);
  // Non-blocking, in case the name has been given to a pipe since.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fault_of(SmallFileFault::CannotRead, errno);
  SmallFileRead read;
  // The name may have been replaced between lstat and open, so the regular-file test is repeated
  // on the opened descriptor.
  if (::fstat(fd, &status) != 0)
    read = fault_of(SmallFileFault::CannotRead, errno);
  else if (!S_ISREG(status.st_mode))
    read = not_regular(status.st_mode);
  else
    read = read_bounded(fd, limit);
  // A failing close replaces only a successful read; an earlier fault keeps its own errno.
  if (::close(fd) != 0 && read.fault == SmallFileFault::None)
    read = fault_of(SmallFileFault::CannotRead, errno);
  return read;
}

}  // namespace tevanor
