#include "stop.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "message_streams.hpp"

namespace tevanor {

namespace {

thread_local void (*rest_after_stop)() = nullptr;
std::atomic<void (*)()> before_stop_hook{nullptr};

// The thread that ends the process, once one does.
std::atomic<bool> ending{false};
thread_local bool this_thread_ends = false;

// A second thread that would end the process waits for the first to end
// it; the thread that ends it may stop again (its hook, its exit
// handlers) and goes on.
void claim_the_end() {
  if (this_thread_ends) return;
  if (ending.exchange(true)) {
    for (;;) ::pause();  // until the process ends
  }
  this_thread_ends = true;
}

// The first stop a helper thread met.
struct DeferredStop {
  std::mutex mutex;
  bool kept = false;
  std::string line;
  int exit_status = 0;
};

DeferredStop& deferred_stop() {
  static auto* stop = new DeferredStop();  // never destroyed: helpers may outlive main
  return *stop;
}

[[noreturn]] void finish(std::string_view line, int exit_status) {
  if (rest_after_stop != nullptr) {
    DeferredStop& d = deferred_stop();
    {
      const std::lock_guard<std::mutex> lock(d.mutex);
      if (!d.kept) {
        d.kept = true;
        d.line = std::string(line);
        d.exit_status = exit_status;
      }
    }
    rest_after_stop();
    std::abort();  // a rest that returns breaks its contract
  }
  claim_the_end();
  if (void (*hook)() = before_stop_hook.load()) hook();
  std::ostream& err = error_stream();
  output_stream().flush();
  err << line << '\n';
  err.flush();
  std::fflush(nullptr);
  std::exit(exit_status);
}

}  // namespace

void defer_stops_of_this_thread(void (*rest)()) { rest_after_stop = rest; }

bool run_is_ending() { return ending.load(); }

void let_helpers_rest() {
  if (rest_after_stop != nullptr) return;
  if (void (*hook)() = before_stop_hook.load()) hook();
}

bool stops_of_this_thread_are_deferred() { return rest_after_stop != nullptr; }

void make_deferred_stop() {
  DeferredStop& d = deferred_stop();
  std::string line;
  int exit_status = 0;
  {
    const std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.kept) return;
    line = d.line;
    exit_status = d.exit_status;
  }
  finish(line, exit_status);
}

void set_before_stop_hook(void (*hook)()) { before_stop_hook.store(hook); }

void stop_run(int exit_status) { finish(kStopNotice, exit_status); }

void stop_run(std::string_view text, int exit_status) { finish(text, exit_status); }

void fail_run(std::string_view diagnostic) { finish(diagnostic, kStopDiagnostic); }

void fail_allocation() { fail_run(kOutOfMemoryDiagnostic); }

void fail_thread_creation() { fail_run(kNoThreadDiagnostic); }

}  // namespace tevanor

namespace tevanor {

namespace {

void flush_streams() {
  output_stream().flush();
  error_stream().flush();
  std::fflush(nullptr);
}

}  // namespace

void stop_run_quietly(int exit_status) {
  claim_the_end();
  flush_streams();
  std::exit(exit_status);
}

void stop_run_at_end(int exit_status) {
  claim_the_end();
#if defined(__SANITIZE_ADDRESS__)
  stop_run_quietly(exit_status);
#else
  flush_streams();
  std::_Exit(exit_status);
#endif
}

}  // namespace tevanor
