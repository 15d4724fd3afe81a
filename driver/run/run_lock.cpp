#include "run_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "output_file.hpp"
#include "stop.hpp"

namespace tevanor {

namespace {

// Times a lock file that the run locked and then found removed or
// replaced (by the run that held it, at its end) is opened again.
constexpr int kLockAttempts = 5;

// The locked file; -1 when the run holds no lock. Constant-initialised, so
// that the exit handler can read it at any end.
int g_lock_fd = -1;

std::string lock_path() { return std::string(kRunLockFile); }

[[noreturn]] void fail_lock(int err) {
  fail_run("tevanor: cannot lock \"" + lock_path() + "\": " + std::strerror(err));
}

// Whether `fd` is the file the lock path names now.
bool names_locked_file(int fd, int& err) {
  struct stat locked {}, named {};
  if (::fstat(fd, &locked) != 0) {
    err = errno;
    return false;
  }
  if (::stat(lock_path().c_str(), &named) != 0) {
    err = errno;
    return false;
  }
  err = EAGAIN;
  return locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

// Opens and locks the lock file once: its descriptor, or -1 with `err`
// set when the file was removed or replaced after it was opened.
int try_lock(int& err) {
  // Opened for writing: where flock is emulated with byte-range locks (a
  // network file system), an exclusive lock needs a descriptor open for
  // writing.
  const int fd = ::open(lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kCreatedFileMode);
  if (fd < 0) fail_lock(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int lock_err = errno;
    ::close(fd);
    if (lock_err == EWOULDBLOCK)
      stop_run("tevanor: another run is working in this directory (\"" + lock_path() +
                   "\" is locked); this run changes nothing",
               kStopDiagnostic);
    fail_lock(lock_err);
  }
  if (names_locked_file(fd, err)) return fd;
  ::close(fd);
  if (err != EAGAIN && err != ENOENT) fail_lock(err);
  return -1;
}

}  // namespace

void lock_working_directory() {
  int err = 0;
  for (int attempt = 0; attempt < kLockAttempts && g_lock_fd < 0; ++attempt)
    g_lock_fd = try_lock(err);
  if (g_lock_fd < 0) fail_lock(err);
  if (std::atexit(release_run_lock) != 0) {
    release_run_lock();
    fail_run("tevanor: cannot register the removal of \"" + lock_path() + "\"");
  }
}

void release_run_lock() {
  if (g_lock_fd < 0) return;
  // Removed while still locked: a run waiting for it then finds its name
  // gone or naming a new file, and opens it again.
  ::unlink(lock_path().c_str());
  ::close(g_lock_fd);
  g_lock_fd = -1;
}

}  // namespace tevanor
