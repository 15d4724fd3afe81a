#include "stop.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "message_streams.hpp"

namespace tevanor {

namespace {

[[noreturn]] void finish(std::string_view line, int exit_status) {
  std::ostream& err = error_stream();
  output_stream().flush();
  err << line << '\n';
  err.flush();
  std::fflush(nullptr);
  std::exit(exit_status);
}

}  // namespace

void stop_run(int exit_status) { finish(kStopNotice, exit_status); }

void stop_run(std::string_view text, int exit_status) { finish(text, exit_status); }

void fail_run(std::string_view diagnostic) { finish(diagnostic, kStopDiagnostic); }

}  // namespace tevanor

namespace tevanor {

void stop_run_quietly(int exit_status) {
  output_stream().flush();
  error_stream().flush();
  std::fflush(nullptr);
  std::exit(exit_status);
}

}  // namespace tevanor
