// Runs a built program with the fault-injection library preloaded
// (fault_shim.c), so that one chosen file operation of the run fails or
// kills it. The library is found through TEVANOR_FAULT_SHIM.
//
// Header-only; POSIX.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run_program.hpp"

namespace tevanor::test {

// A fault: the `count`-th call `call` ("write", "fsync", "fdatasync",
// "close", "rename", "unlink", "flock") on the file `file` ("NAME
// (deleted)" for the close of a file replaced since it was opened), and
// what happens there
// ("enospc", "kill", "kill-after", "eio", "stop", "replace"); or the resources running out from the
// `count`-th call on ("mmap" with "enomem", "pthread_create" with
// "eagain", `file` "-"), or at that call only ("mmap" with "enomem-once",
// `file` "-" or "thread-K": the mappings of the K-th thread created and
// of the threads it creates). An empty fault changes nothing.
struct Fault {
  std::string call;
  std::string file;
  int count = 1;
  std::string action;

  std::string text() const {
    return call + ":" + file + ":" + std::to_string(count) + ":" + action;
  }
};

// Runs `program` with `arguments` in `working_directory` with `fault`,
// and the variables of `settings` set in its environment; with a
// `call_log` path the library logs the run's file calls there; with
// `timeout_seconds` above 0 the run is killed when it has not ended by
// then, and with a `watch` as soon as the watch catches it.
// Under AddressSanitizer the preloaded library comes before the
// sanitizer's runtime, which the runtime is told to accept.
inline ChildResult run_program_with_fault(const std::string& program,
                                          const std::vector<std::string>& arguments,
                                          const std::filesystem::path& working_directory,
                                          const Fault& fault,
                                          const std::vector<std::pair<std::string, std::string>>&
                                              settings = {},
                                          const std::string& call_log = "",
                                          int timeout_seconds = kChildTimeoutSeconds,
                                          const ChildWatch& watch = {}) {
  const detail::ProgramCall call(program, arguments);
  const std::string shim = environment("TEVANOR_FAULT_SHIM");
  const std::string setting = fault.text();
  std::string asan = environment("ASAN_OPTIONS");
  asan += asan.empty() ? "verify_asan_link_order=0" : ":verify_asan_link_order=0";
  return detail::run_child(working_directory, [&] {
    ::setenv("LD_PRELOAD", shim.c_str(), 1);
    ::setenv("TEVANOR_FAULT", setting.c_str(), 1);
    if (!call_log.empty()) ::setenv("TEVANOR_CALL_LOG", call_log.c_str(), 1);
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    for (const auto& [name, value] : settings) ::setenv(name.c_str(), value.c_str(), 1);
    call.exec();
  }, timeout_seconds, watch);
}

}  // namespace tevanor::test
