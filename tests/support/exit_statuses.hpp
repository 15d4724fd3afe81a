// The exit statuses a run of tevanor ends with, as the README's table of
// endings gives them: the numbers the tests expect, written out here once
// rather than taken from the program.
#pragma once

namespace tevanor::test {

inline constexpr int kExitFailed = 1;        // the run stops because something failed
inline constexpr int kExitBusy = 75;         // another run is working in the directory
inline constexpr int kExitDiagnostic = 127;  // input or settings refused, or the run's environment

}  // namespace tevanor::test
