// Ending the run.
//
// A stop without a text writes the stop notice to the error stream; a stop
// with a text writes that text instead. The exit status tells a script why
// the run ended: kStopNormal for a normal end or a stop that is no failure,
// kStopFailed for the program's own stops after something failed,
// kStopDiagnostic for errors that end the run with a diagnostic (a bad
// argument, an output file that cannot be opened or written, an
// allocation that fails).
#pragma once

#include <string_view>

namespace tevanor {

inline constexpr int kStopNormal = 0;
inline constexpr int kStopFailed = 1;
inline constexpr int kStopDiagnostic = 127;

// The one short line of a stop without a text.
inline constexpr std::string_view kStopNotice = "STOP";

[[noreturn]] void stop_run(int exit_status);
[[noreturn]] void stop_run(std::string_view text, int exit_status);

// Ends the run with a diagnostic on the error stream and exit status 127.
[[noreturn]] void fail_run(std::string_view diagnostic);

}  // namespace tevanor

namespace tevanor {
// Ends the process with the exit status and no notice (the normal end,
// after the program's own closing lines).
[[noreturn]] void stop_run_quietly(int exit_status);
}  // namespace tevanor
