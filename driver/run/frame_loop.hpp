// driver/run/ holds the run itself: the command line (run_settings, with
// the list-directed reading of free_input and read_util_module), start-up,
// the output file set, the CPU timer and floating-point mode, main, and
// this frame loop, the one place that calls the steps of fields/, storm/
// and products/ in frame order.
//
// The spine of the program: after start-up, the history file, the domain
// attributes, the frame loop and the end of the run.
#pragma once

#include "start_up.hpp"

namespace tevanor {

// Runs every frame of the history file and ends the run (exit status 0).
[[noreturn]] void run_history_frames(RunContext& run);

// The end-of-run lines: the CPU times, the cylinder warning when it arose,
// and the termination line with an empty line after it.
std::string end_of_run_text(float usr, float tot, bool cylinder_exit, std::int32_t exit_level);

}  // namespace tevanor
