// The program's start-up: the floating-point mode, the CPU timer, the
// debug level, the access layer, the run settings, the lock of the working
// directory, the check that the output files are regular files, the
// restoring of a frame a killed run left unfinished, the check of
// "storm_center" and of the files the frames rewrite, and the output file
// set, in this order.
#pragma once

#include <string>
#include <vector>

#include "cpu_timer.hpp"
#include "output_file_set.hpp"
#include "run_settings.hpp"

namespace tevanor {

// What start-up hands to the rest of the run.
struct RunContext {
  RunConfig config;
  OutputFileSet output_files;
  CpuTimer cpu_timer;
};

// The command-line arguments after the program name.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Runs the start-up. An argument that cannot be read or used, settings that
// give a product no grid or descriptor (settings_checks.hpp), an output
// file that is not a regular file (output_file_kinds.hpp), a
// "storm_center" the first frame cannot start from (read_storm_center,
// after a killed run's frame is undone), a file the frames could not
// rewrite (rewritten_file_checks.hpp), or an output file that cannot be
// opened, ends the run with a diagnostic and exit status 127 (no output
// file is opened before all arguments and "storm_center" are checked); a
// directory another run is working in ends it with exit status 75
// (run_lock.hpp).
RunContext start_up(int argc, char** argv);

}  // namespace tevanor
