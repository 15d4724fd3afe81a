#include "run_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "message_streams.hpp"
#include "output_file.hpp"
#include "stop.hpp"

namespace tevanor {

namespace {

// Times a lock file that the run locked and then found removed or
// replaced (by the run that held it, at its end) is opened again.
constexpr int kLockAttempts = 5;

// The locked file and the locked working directory; -1 when the run holds
// no lock. Constant-initialised, so that the exit handler can read them at
// any end.
int g_lock_fd = -1;
int g_directory_fd = -1;

std::string lock_path() { return std::string(kRunLockFile); }

[[noreturn]] void fail_lock(int err) {
  fail_run("tevanor: cannot lock \"" + lock_path() + "\": " + std::strerror(err));
}

[[noreturn]] void stop_busy(std::string_view why, std::string_view what_this_run_does) {
  stop_run("tevanor: another run is working in this directory (" + std::string(why) + "); " +
               std::string(what_this_run_does),
           kStopBusy);
}

constexpr std::string_view kChangesNothing = "this run changes nothing";

// Locks the working directory where the file system allows it; another
// run holding it ends this run.
void lock_directory() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the lock file alone guards it
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    g_directory_fd = fd;
    return;
  }
  const int err = errno;
  ::close(fd);
  if (err == EWOULDBLOCK) stop_busy("the directory is locked", kChangesNothing);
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
// set when the file was removed or replaced after it was opened, or when
// another run holds it (`err` EWOULDBLOCK).
int try_lock(int& err) {
  // Opened for writing: where flock is emulated with byte-range locks (a
  // network file system), an exclusive lock needs a descriptor open for
  // writing.
  const int fd = ::open(lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kCreatedFileMode);
  if (fd < 0) fail_lock(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return -1;
    fail_lock(err);
  }
  if (names_locked_file(fd, err)) return fd;
  ::close(fd);
  if (err != EAGAIN && err != ENOENT) fail_lock(err);
  return -1;
}

// The lock file, locked: its descriptor, or -1 with `err` EWOULDBLOCK when
// another run holds it.
int lock_file(int& err) {
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    const int fd = try_lock(err);
    if (fd >= 0 || err == EWOULDBLOCK) return fd;
  }
  fail_lock(err);
}

}  // namespace

void lock_working_directory() {
  lock_directory();
  int err = 0;
  g_lock_fd = lock_file(err);
  if (g_lock_fd < 0) {
    release_run_lock();
    stop_busy("\"" + lock_path() + "\" is locked", kChangesNothing);
  }
  if (std::atexit(release_run_lock) != 0) {
    release_run_lock();
    fail_run("tevanor: cannot register the removal of \"" + lock_path() + "\"");
  }
}

void keep_run_lock() {
  if (g_lock_fd < 0) return;
  int err = 0;
  if (names_locked_file(g_lock_fd, err)) return;
  if (err != EAGAIN && err != ENOENT) fail_lock(err);
  const int fd = lock_file(err);
  if (fd < 0)
    stop_busy("\"" + lock_path() +
                  "\" was removed or replaced while this run held it, and the other run holds "
                  "it now",
              "this run stops here");
  ::close(g_lock_fd);
  g_lock_fd = fd;
  std::ostream& out = error_stream();
  out << "tevanor: warning: \"" << lock_path()
      << "\" was removed or replaced while this run held it; it is locked again\n";
  out.flush();
}

void release_run_lock() {
  if (g_lock_fd >= 0) {
    // Removed while still locked: a run waiting for it then finds its name
    // gone or naming a new file, and opens it again. A file that the name
    // no longer names is not this run's to remove.
    int err = 0;
    if (names_locked_file(g_lock_fd, err)) ::unlink(lock_path().c_str());
    ::close(g_lock_fd);
    g_lock_fd = -1;
  }
  // The directory last: a run that gets it finds the lock file settled.
  if (g_directory_fd >= 0) {
    ::close(g_directory_fd);
    g_directory_fd = -1;
  }
}

}  // namespace tevanor
