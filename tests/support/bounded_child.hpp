// Children that cannot hang a test: run_program and run_in_child with a
// time limit. A child that blocks (on a named pipe, say) is killed after
// the time below, and the result says so instead of a test that never
// ends. It is a guard, not a measure: a sound run ends long before it.
//
// Also a child that gives up root, for tests of permissions that root
// passes over, and a program started after a preparation of the child.
//
// Header-only; POSIX.
#pragma once

#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace tevanor::test {

inline constexpr int kChildTimeoutSeconds = 120;

// The user and group a child run as root takes for permission tests.
inline constexpr uid_t kNobody = 65534;

// Gives up root (a no-op for another user); false when it cannot.
inline bool leave_root() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// run_program, killed after kChildTimeoutSeconds.
inline ChildResult run_program_bounded(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::filesystem::path& working_directory) {
  return run_program(program, arguments, working_directory, kChildTimeoutSeconds);
}

// run_program_bounded with `prepare` called in the child before the
// program is started (to leave root, to set a limit); a `prepare` that
// returns false ends the child with kChildCannotStart.
inline ChildResult run_program_prepared(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        const std::filesystem::path& working_directory,
                                        const std::function<bool()>& prepare) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return detail::run_child(working_directory, [&] {
    if (!prepare()) {
      std::fprintf(stderr, "cannot prepare the run of %s\n", program.c_str());
      ::_exit(kChildCannotStart);
    }
    ::execv(program.c_str(), argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    ::_exit(kChildCannotStart);
  }, kChildTimeoutSeconds);
}

// run_in_child, killed after kChildTimeoutSeconds.
inline ChildResult run_in_child_bounded(const std::function<void()>& function,
                                        const std::filesystem::path& working_directory = {}) {
  return run_in_child(function, working_directory, kChildTimeoutSeconds);
}

}  // namespace tevanor::test
