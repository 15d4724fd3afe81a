// Ending the run.
//
// A stop without a text writes the stop notice to the error stream; a stop
// with a text writes that text instead. The exit status tells a script why
// the run ended: kStopNormal for a normal end or a stop that is no failure,
// kStopFailed for the program's own stops after something failed,
// kStopDiagnostic for errors that end the run with a diagnostic (a bad
// argument, an output file that cannot be opened or written, an
// allocation that fails), kStopBusy for a run that found another run
// working in its directory and only that: the one status a wrapper may
// retry as it is (75, the systems' "temporary failure, try again").
#pragma once

#include <string_view>

namespace tevanor {

inline constexpr int kStopNormal = 0;
inline constexpr int kStopFailed = 1;
inline constexpr int kStopDiagnostic = 127;
inline constexpr int kStopBusy = 75;

// The one short line of a stop without a text.
inline constexpr std::string_view kStopNotice = "STOP";

[[noreturn]] void stop_run(int exit_status);
[[noreturn]] void stop_run(std::string_view text, int exit_status);

// Ends the run with a diagnostic on the error stream and exit status 127.
[[noreturn]] void fail_run(std::string_view diagnostic);

// The run's resources running out: the diagnostics, and the failures that
// end the run with them (exit status 127).
inline constexpr std::string_view kOutOfMemoryDiagnostic =
    "tevanor: out of memory: an array of the run cannot be allocated";
inline constexpr std::string_view kNoThreadDiagnostic =
    "tevanor: a thread of the run cannot be created";
[[noreturn]] void fail_allocation();
[[noreturn]] void fail_thread_creation();

// Stops on helper threads. On a thread that has called
// defer_stops_of_this_thread a stop does not end the process: its line and
// exit status are kept as the run's deferred stop (the first one kept
// stays), and the thread then calls `rest`, which must not return. The
// program's other threads make a kept stop with make_deferred_stop.
void defer_stops_of_this_thread(void (*rest)());

// Whether this thread's stops are deferred.
bool stops_of_this_thread_are_deferred();

// Stops the run as the deferred stop asks, when one is kept; returns
// otherwise. Called before each write of an output file, so that the
// first failure of the run in time is the one that ends it.
void make_deferred_stop();

// Whether one of the run's own stops (those above, stop_run_quietly,
// stop_run_at_end) is ending the process: an exit while none is was made
// by a library (the OpenMP runtime exits after printing that it could not
// get a thread or memory).
bool run_is_ending();

// Lets helper threads come to rest as a stop does (the hook below), from a
// thread whose stops are not deferred.
void let_helpers_rest();

// Called by every stop that ends the process, before it writes its line:
// it lets helper threads come to rest. The first thread to end the process
// does; a stop on another thread meanwhile waits for the end (two threads
// failing at once, one of them in a parallel loop).
void set_before_stop_hook(void (*hook)());

}  // namespace tevanor

namespace tevanor {
// Ends the process with the exit status and no notice (the normal end,
// after the program's own closing lines).
[[noreturn]] void stop_run_quietly(int exit_status);

// The same at the end of a run that has closed every file it wrote and
// has no frame in progress: after flushing the streams the process ends
// at once, without the libraries' teardown at exit (the netCDF and HDF5
// libraries free their caches, which the system does anyway; about a
// millisecond). Builds with the address sanitizer end as
// stop_run_quietly does, so that its leak check at exit still runs.
[[noreturn]] void stop_run_at_end(int exit_status);
}  // namespace tevanor
