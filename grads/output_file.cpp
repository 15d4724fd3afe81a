#include "output_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "replaced_closes.hpp"
#include "stop.hpp"

namespace tevanor {

namespace {

constexpr std::size_t kFlushSize = 1 << 20;
// Writes from this size on go to the file at once (after what is buffered)
// rather than through the buffer.
constexpr std::size_t kDirectWriteSize = std::size_t{64} << 10;
// Appended bytes are handed to the disk in ranges of this size while the
// products stream out.
constexpr std::uint64_t kWriteBackSize = std::uint64_t{4} << 20;

// Errors of sync_file_range that mean only that the file has no early
// write-back (not a regular file, a file system without it): the sync at
// the end of the frame still writes the file.
bool write_back_unsupported(int err) {
  return err == ESPIPE || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

// Opens `name` for writing with `flags` without waiting on it: a named pipe
// without a reader would block a plain open, a terminal would become the
// run's controlling one. What it opens it leaves in blocking mode, which
// makes no difference to a regular file, the only kind kept open.
int open_without_waiting(const std::string& name, int flags) {
  const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY, kCreatedFileMode);
  if (fd < 0) return fd;
  const int status = ::fcntl(fd, F_GETFL);
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

[[noreturn]] void fail_not_regular(const std::string& name, mode_t mode) {
  fail_run(not_regular_output_file_text(name, file_kind_text(mode)));
}

}  // namespace

std::string file_kind_text(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a regular file";
}

std::string not_regular_output_file_text(std::string_view name, std::string_view kind) {
  std::string text = "tevanor: output file \"";
  text += name;
  text += "\" is ";
  text += kind;
  text += ", not a regular file; put the forecast's file back, or run the forecast again in a "
          "fresh directory";
  return text;
}

bool names_other_than_regular_file(const std::string& path, mode_t& mode) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return false;
  mode = status.st_mode;
  return true;
}

bool appends(FileKind kind) {
  return kind == FileKind::AppendedText || kind == FileKind::AppendedRecords;
}

std::string replacement_name(std::string_view name) {
  std::string replacement(name);
  replacement += ".new";
  return replacement;
}

std::string containing_directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int create_fresh_file(const std::string& path, unsigned mode, int& fd) {
  fd = -1;
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return EISDIR;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
  } else if (errno != ENOENT) {
    return errno;
  }
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
              static_cast<mode_t>(mode));
  return fd < 0 ? errno : 0;
}

int rewrite_target(const std::string& name, std::string& target) {
  target = name;
  struct stat status {};
  if (::lstat(name.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISLNK(status.st_mode)) return 0;
  return resolved_path(name, target);
}

int resolved_path(const std::string& path, std::string& resolved) {
  char* absolute = ::realpath(path.c_str(), nullptr);
  if (absolute == nullptr) return errno;
  resolved = absolute;
  std::free(absolute);
  return 0;
}

OutputFile::OutputFile(std::string name, FileKind kind)
    : name_(std::move(name)), target_(name_), kind_(kind) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : name_(std::move(other.name_)),
      target_(std::move(other.target_)),
      kind_(other.kind_),
      fd_(std::exchange(other.fd_, -1)),
      replacing_fd_(std::exchange(other.replacing_fd_, -1)),
      replaced_(other.replaced_),
      written_back_(other.written_back_),
      written_end_(other.written_end_),
      buffer_(std::move(other.buffer_)) {}

OutputFile::~OutputFile() {
  // Files are closed explicitly by their writers; one still open here is
  // completed quietly so that no written line is lost.
  if (fd_ < 0) return;
  const int target = replacing_fd_ >= 0 ? replacing_fd_ : fd_;
  if (!buffer_.empty()) {
    [[maybe_unused]] auto n = ::write(target, buffer_.data(), buffer_.size());
  }
  if (replacing_fd_ >= 0 && ::close(replacing_fd_) == 0)
    ::rename(replacement_name(target_).c_str(), target_.c_str());
  ::close(fd_);
}

void OutputFile::fail(std::string_view what) const {
  const int err = errno;
  if (replacing_fd_ >= 0) ::unlink(replacement_name(target_).c_str());
  std::string message = "tevanor: cannot ";
  message += what;
  message += " file \"";
  message += name_;
  message += "\": ";
  message += std::strerror(err);
  fail_run(message);
}

void OutputFile::open() {
  if (fd_ >= 0) return;
  make_deferred_stop();
  mode_t mode = 0;
  if (names_other_than_regular_file(name_, mode)) fail_not_regular(name_, mode);
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  if (appends(kind_)) flags |= O_APPEND;
  fd_ = open_without_waiting(name_, flags);
  if (fd_ < 0) fail("open");
  // Examined again once open: the name may have been given to another
  // file in between.
  struct stat status {};
  if (::fstat(fd_, &status) != 0) fail("open");
  if (!S_ISREG(status.st_mode)) {
    ::close(std::exchange(fd_, -1));
    fail_not_regular(name_, status.st_mode);
  }
  replaced_ = appends(kind_);
  buffer_.clear();
  // Where this open's appended bytes begin.
  const off_t end = appends(kind_) ? ::lseek(fd_, 0, SEEK_END) : -1;
  written_back_ = written_end_ = end;
}

// The replacement takes the permissions of the file it replaces.
void OutputFile::begin_replacement() {
  make_deferred_stop();
  struct stat status {};
  if (::fstat(fd_, &status) != 0) fail("rewrite");
  const int err = rewrite_target(name_, target_);
  if (err != 0) {
    errno = err;
    fail("rewrite");
  }
  const int created = create_fresh_file(replacement_name(target_), kCreatedFileMode, replacing_fd_);
  if (created != 0) {
    errno = created;
    fail("rewrite");
  }
  if (::fchmod(replacing_fd_, status.st_mode & ALLPERMS) != 0) fail("rewrite");
  replaced_ = true;
}

void OutputFile::write(std::string_view bytes) {
  if (fd_ < 0) {
    errno = EBADF;
    fail("write");
  }
  if (!replaced_) begin_replacement();
  if (bytes.size() >= kDirectWriteSize) {
    flush();
    write_through(bytes);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushSize) flush();
}

void OutputFile::write_line(std::string_view line) {
  write(line);
  write("\n");
}

void OutputFile::write_through(std::string_view bytes) {
  make_deferred_stop();
  const int err = write_all(replacing_fd_ >= 0 ? replacing_fd_ : fd_, bytes);
  if (err != 0) {
    errno = err;
    fail("write");
  }
  if (written_end_ >= 0) {
    written_end_ += static_cast<std::int64_t>(bytes.size());
    start_write_back(kWriteBackSize);
  }
}

// Once at least `least` appended bytes are not yet handed to the disk,
// starts writing them out (without waiting for the disk).
void OutputFile::start_write_back(std::uint64_t least) {
  if (written_end_ < 0 || static_cast<std::uint64_t>(written_end_ - written_back_) < least) return;
  if (::sync_file_range(fd_, written_back_, written_end_ - written_back_,
                        SYNC_FILE_RANGE_WRITE) != 0) {
    if (!write_back_unsupported(errno)) fail("write");
    written_end_ = -1;  // no early write-back for this file
    return;
  }
  written_back_ = written_end_;
}

void OutputFile::flush() {
  write_through(buffer_);
  buffer_.clear();
}

void OutputFile::close() {
  if (fd_ < 0) return;
  flush();  // makes a stop a helper thread has met
  start_write_back(1);  // the rest of what this open appended
  const bool replaces = replacing_fd_ >= 0;
  if (replaces) {
    if (::close(replacing_fd_) != 0) fail("write");
    // Closed: a failure from here on has nothing of its own to remove.
    const std::string replacement = replacement_name(target_);
    replacing_fd_ = -1;
    if (::rename(replacement.c_str(), target_.c_str()) != 0) {
      const int err = errno;
      ::unlink(replacement.c_str());
      errno = err;
      fail("replace");
    }
  }
  const int fd = std::exchange(fd_, -1);
  if (replaces) {
    close_replaced_content(fd, name_);  // the last close of the old content
    return;
  }
  if (::close(fd) != 0) fail("close");
}

int write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace tevanor
