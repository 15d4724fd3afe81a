// Children that cannot hang a test (run_program and run_in_child kill a
// child after kChildTimeoutSeconds), watched more closely: a watch that
// catches a child waiting for a lock, a child that gives up root, for
// tests of permissions that root passes over, and a program started after
// a preparation of the child.
//
// Header-only; POSIX, and Linux's /proc for the watch.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "run_program.hpp"

namespace tevanor::test {

// The user and group a child run as root takes for permission tests.
inline constexpr uid_t kNobody = 65534;

// Gives up root (a no-op for another user); false when it cannot.
inline bool leave_root() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// A small /proc file's text; empty when it cannot be read. Read with
// read(2): a process or thread that ends while it is read makes the read
// fail with ESRCH, which a stream buffer throws as an exception.
inline std::string read_proc_file(const std::filesystem::path& file) {
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return {};
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) text.clear();
    if (count <= 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(descriptor);
  return text;
}

// The state letter of a process or thread ("R", "S", "T", ...) from its
// /proc directory's "stat"; 0 when it cannot be read.
inline char proc_state(const std::filesystem::path& proc_dir) {
  const std::string stat = read_proc_file(proc_dir / "stat");
  const std::size_t name_end = stat.rfind(')');  // the state follows the name
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return 0;
  return stat[name_end + 2];
}

// Whether process `pid` is stopped (by a signal).
inline bool process_is_stopped(pid_t pid) {
  return proc_state("/proc/" + std::to_string(pid)) == 'T';
}

// Whether a thread of process `pid` is asleep in a call that waits for a
// lock: flock without LOCK_NB, or fcntl with F_SETLKW or F_OFD_SETLKW.
// Read from the thread's state and the call it is in (/proc/PID/task/TID:
// "stat", and "syscall", which gives the call's number and arguments while
// the thread is not running). A ChildWatch: a run that must refuse a held
// lock fails its test the moment it waits instead, on a machine however
// busy.
inline bool waits_for_a_lock(pid_t pid) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (auto task = std::filesystem::directory_iterator(tasks, error);
       !error && task != std::filesystem::directory_iterator(); task.increment(error)) {
    const char state = proc_state(task->path());
    if (state != 'S' && state != 'D') continue;
    std::istringstream call(read_proc_file(task->path() / "syscall"));
    long number = -1;
    std::string descriptor, operation;
    if (!(call >> number >> descriptor >> operation)) continue;  // "running"
    const long op = std::stol(operation, nullptr, 16);
    if (number == SYS_flock && (op & LOCK_NB) == 0) return true;
    if (number == SYS_fcntl && (op == F_SETLKW || op == F_OFD_SETLKW)) return true;
  }
  return false;
}

// run_program with `prepare` called in the child before the
// program is started (to leave root, to set a limit); a `prepare` that
// returns false ends the child with kChildCannotStart.
inline ChildResult run_program_prepared(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        const std::filesystem::path& working_directory,
                                        const std::function<bool()>& prepare) {
  const detail::ProgramCall call(program, arguments);
  return detail::run_child(working_directory, [&] {
    if (!prepare()) {
      std::fprintf(stderr, "cannot prepare the run of %s\n", program.c_str());
      ::_exit(kChildCannotStart);
    }
    call.exec();
  });
}

}  // namespace tevanor::test
