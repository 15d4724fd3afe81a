// Children that cannot hang a test: run_program and run_in_child with an
// alarm set in the child, which a program keeps across exec. A child that
// blocks (on a named pipe, say) is ended by SIGALRM after the time below,
// and the result shows the signal instead of a test that never ends. It is
// a guard, not a measure: a sound run ends long before it.
//
// Also a child that gives up root, for tests of permissions that root
// passes over.
//
// Header-only; POSIX.
#pragma once

#include <grp.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace tevanor::test {

inline constexpr unsigned kChildAlarmSeconds = 120;

// The user and group a child run as root takes for permission tests.
inline constexpr uid_t kNobody = 65534;

// Gives up root (a no-op for another user); false when it cannot.
inline bool leave_root() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// run_program, ended by SIGALRM after kChildAlarmSeconds; with `unprivileged`
// the program runs as kNobody when the test runs as root.
inline ChildResult run_program_bounded(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::filesystem::path& working_directory,
                                       bool unprivileged = false) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return detail::run_child(working_directory, [&] {
    if (unprivileged && !leave_root()) ::_exit(kChildCannotStart);
    ::alarm(kChildAlarmSeconds);
    ::execv(program.c_str(), argv.data());
    ::_exit(kChildCannotStart);
  });
}

// run_in_child, ended by SIGALRM after kChildAlarmSeconds.
inline ChildResult run_in_child_bounded(const std::function<void()>& function,
                                        const std::filesystem::path& working_directory = {}) {
  return run_in_child(
      [&] {
        ::alarm(kChildAlarmSeconds);
        function();
      },
      working_directory);
}

}  // namespace tevanor::test
