// Test helpers for running code in a child process: a built program with
// arguments, or a function that ends the process (a stop, a failure), each
// in a chosen working directory, with standard output, the error stream and
// the exit status captured. Also a self-removing temporary directory and
// small file helpers.
//
// Header-only; POSIX.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tevanor::test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tevanor-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    // Restore write permission first so that test-made read-only entries go
    // too; never through a link, which may lead to a device or a file
    // outside the directory.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      std::filesystem::permissions(
          it->path(), std::filesystem::perms::owner_all,
          std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// The names of the entries of a directory, sorted.
inline std::vector<std::string> directory_entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The value of an environment variable the test set-up provides (empty
// when unset).
inline std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

struct ChildResult {
  int exit_status = -1;  // the child's exit status; -1 when a signal ended it
  int signal = 0;        // the signal that ended it, else 0
  bool timed_out = false;  // killed at the end of the time it was given
  bool caught = false;     // killed when its watch caught it (ChildWatch)
  std::string out;       // everything written to standard output
  std::string err;       // everything written to the error stream
};

// How long a child may run unless its caller says otherwise: a guard, not
// a measure (a sound run ends long before it), so that a child that blocks
// (on a named pipe, a lock, a lock the fork inherited) fails its test
// instead of leaving it waiting for ever. A timeout of 0 waits without one.
inline constexpr int kChildTimeoutSeconds = 120;

// Exit status of a child whose program could not be started (or whose
// working directory could not be entered).
inline constexpr int kChildCannotStart = 126;
// Exit status of a child whose function returned instead of ending the
// process.
inline constexpr int kChildReturned = 250;
// Exit status of a child whose function threw.
inline constexpr int kChildThrew = 251;

// A check made again and again while a child runs, given its pid: when
// it answers true the child is killed at once and its result says so (a
// child caught doing what it must not, such as waiting for a lock).
using ChildWatch = std::function<bool(pid_t)>;

namespace detail {

// A program and its arguments as execv takes them, made before a fork (the
// child then only calls exec).
class ProgramCall {
 public:
  ProgramCall(const std::string& program, const std::vector<std::string>& arguments)
      : words_{program} {
    words_.insert(words_.end(), arguments.begin(), arguments.end());
    for (auto& word : words_) argv_.push_back(word.data());
    argv_.push_back(nullptr);
  }
  ProgramCall(const ProgramCall&) = delete;
  ProgramCall& operator=(const ProgramCall&) = delete;

  // In the child: runs the program, or says why it cannot and ends the
  // child with kChildCannotStart.
  [[noreturn]] void exec() const {
    ::execv(argv_[0], argv_.data());
    std::fprintf(stderr, "cannot run %s: %s\n", argv_[0], std::strerror(errno));
    ::_exit(kChildCannotStart);
  }

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

// Points descriptor `target` at a new file; false on failure.
inline bool redirect(int target, const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = ::dup2(fd, target) >= 0;
  ::close(fd);
  return ok;
}

// Waits for the child `pid`; with `timeout_seconds` above 0, kills it
// (SIGKILL) when it has not ended by then and says so; with a `watch`,
// kills it as soon as the watch catches it and says so.
inline int wait_for_child(pid_t pid, int timeout_seconds, ChildResult& result,
                          const ChildWatch& watch = {}) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::seconds(timeout_seconds);
  bool polled = timeout_seconds > 0 || watch;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, polled ? WNOHANG : 0);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    if (done != 0) continue;
    const bool caught = watch && watch(pid);
    if (caught || (timeout_seconds > 0 && clock::now() >= deadline)) {
      (caught ? result.caught : result.timed_out) = true;
      ::kill(pid, SIGKILL);
      polled = false;  // and wait for its end
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

// Forks; the child enters `working_directory` (when not empty), sends its
// standard output and error stream to capture files and runs `body`, which
// must not return. The parent waits (at most `timeout_seconds` when above
// 0, and while `watch` does not catch the child) and collects the result.
template <typename Body>
ChildResult run_child(const std::filesystem::path& working_directory, Body body,
                      int timeout_seconds = kChildTimeoutSeconds, const ChildWatch& watch = {}) {
  const TempDir capture;
  const auto out_file = capture / "stdout";
  const auto err_file = capture / "stderr";
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    if (!redirect(STDOUT_FILENO, out_file) || !redirect(STDERR_FILENO, err_file)) {
      ::_exit(kChildCannotStart);
    }
    if (!working_directory.empty() && ::chdir(working_directory.c_str()) != 0) {
      std::fprintf(stderr, "cannot enter %s: %s\n", working_directory.c_str(),
                   std::strerror(errno));
      ::_exit(kChildCannotStart);
    }
    body();
    ::_exit(kChildCannotStart);
  }
  ChildResult result;
  const int status = wait_for_child(pid, timeout_seconds, result, watch);
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  result.out = read_file(out_file);
  result.err = read_file(err_file);
  return result;
}

}  // namespace detail

// Runs `program` with `arguments` (argument 0 is the program path) in
// `working_directory`; with `timeout_seconds` above 0 it is killed when it
// has not ended by then (a run that would wait for ever).
inline ChildResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                               const std::filesystem::path& working_directory,
                               int timeout_seconds = kChildTimeoutSeconds) {
  const detail::ProgramCall call(program, arguments);
  return detail::run_child(working_directory, [&] { call.exec(); }, timeout_seconds);
}

// Runs `function` in a forked copy of the test process, in
// `working_directory` (empty: the current one). Meant for code that ends
// the process (a stop, a failure): when the function returns the child
// exits with kChildReturned. The child shares nothing with the test
// afterwards, so check results in the test from the captured output and
// the files the child left, not with assertions inside the function. Code
// that writes through redirectable streams must write to the standard
// streams in the child to be captured. With `timeout_seconds` above 0 the
// child is killed when it has not ended by then.
inline ChildResult run_in_child(const std::function<void()>& function,
                                const std::filesystem::path& working_directory = {},
                                int timeout_seconds = kChildTimeoutSeconds) {
  return detail::run_child(working_directory, [&] {
    int status = kChildReturned;
    try {
      function();
    } catch (...) {
      status = kChildThrew;
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(status);
  }, timeout_seconds);
}

// Describes a result for assertion messages.
inline std::string describe(const ChildResult& result) {
  std::ostringstream text;
  text << "exit status " << result.exit_status;
  if (result.signal != 0) text << ", signal " << result.signal;
  if (result.timed_out) text << ", killed at the end of its time";
  if (result.caught) text << ", killed when its watch caught it";
  text << "\n--- stdout ---\n" << result.out << "--- stderr ---\n" << result.err;
  return text.str();
}

}  // namespace tevanor::test
