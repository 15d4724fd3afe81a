#include "output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "stop.hpp"

namespace tevanor {

namespace {

constexpr std::size_t kFlushSize = 1 << 20;
// Writes from this size on go to the file at once (after what is buffered)
// rather than through the buffer.
constexpr std::size_t kDirectWriteSize = std::size_t{64} << 10;

bool appends(FileKind kind) {
  return kind == FileKind::AppendedText || kind == FileKind::AppendedRecords;
}

}  // namespace

OutputFile::OutputFile(std::string name, FileKind kind) : name_(std::move(name)), kind_(kind) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : name_(std::move(other.name_)),
      kind_(other.kind_),
      fd_(other.fd_),
      replaced_(other.replaced_),
      buffer_(std::move(other.buffer_)) {
  other.fd_ = -1;
}

OutputFile::~OutputFile() {
  // Files are closed explicitly by their writers; one still open here is
  // flushed quietly so that no written line is lost.
  if (fd_ >= 0) {
    if (!buffer_.empty()) {
      [[maybe_unused]] auto n = ::write(fd_, buffer_.data(), buffer_.size());
    }
    ::close(fd_);
  }
}

void OutputFile::fail(std::string_view what) const {
  const int err = errno;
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
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  if (appends(kind_)) flags |= O_APPEND;
  fd_ = ::open(name_.c_str(), flags, 0644);
  if (fd_ < 0) fail("open");
  replaced_ = appends(kind_);
  buffer_.clear();
}

void OutputFile::write(std::string_view bytes) {
  if (fd_ < 0) {
    errno = EBADF;
    fail("write");
  }
  if (!replaced_) {
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) fail("rewrite");
    replaced_ = true;
  }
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
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    done += static_cast<std::size_t>(n);
  }
}

void OutputFile::flush() {
  write_through(buffer_);
  buffer_.clear();
}

void OutputFile::close() {
  if (fd_ < 0) return;
  flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail("close");
}

}  // namespace tevanor
