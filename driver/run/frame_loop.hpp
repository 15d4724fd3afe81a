// driver/run/ holds the run itself, the top of the driver: main, start-up
// (the command line read into common/'s run settings, and the option
// scanner of read_util_module), the settings checks and the data file
// checks made before anything is written, the lock that keeps one run at
// a time in a working directory, the frame journal that makes a frame all
// or nothing and puts a finished frame on the disk before it goes, the
// record of the frames a directory holds (never written twice), the CPU
// timer and floating-point mode, and this frame loop, the one place that
// calls the steps of products/, storm/ and fields/ in frame order.
//
// The spine of the program: after start-up, the history file, the domain
// attributes, the frame loop and the end of the run.
#pragma once

#include "agrid_fields.hpp"
#include "start_up.hpp"

namespace tevanor {

// The steps of a frame that do not run in every frame, and whether each
// runs in this one, in frame order. The history read, the grid geometry,
// the storm centre search, the storm structure and the storm records run
// in every frame.
struct FrameSteps {
  bool reduce_initial_wind10 = false;
  bool derive_thermodynamic_fields = false;
  bool diagnose_surface_layer = false;
  bool equivalent_potential_temperature = false;
  bool swath = false;
  bool sigma = false;
  bool pressure = false;
  bool basic = false;
  bool height_fields = false;
  bool height = false;
  bool cylinder = false;
  bool cfad = false;
  bool geometry_arrays = false;  // every geometry array, for the products
};

FrameSteps frame_steps(const RunConfig& config, const FrameScalars& frame);

// Runs every frame of the history file and ends the run (exit status 0).
[[noreturn]] void run_history_frames(RunContext& run);

// The end-of-run lines: the CPU times, the cylinder warning when it arose,
// and the termination line with an empty line after it.
std::string end_of_run_text(float usr, float tot, bool cylinder_exit, std::int32_t exit_level);

}  // namespace tevanor
