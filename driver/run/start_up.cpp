#include "start_up.hpp"

#include <cstdint>
#include <utility>

#include "float_mode.hpp"
#include "frame_journal.hpp"
#include "output_file_kinds.hpp"
#include "qmx_error.hpp"
#include "qmx_io.hpp"
#include "rewritten_file_checks.hpp"
#include "run_lock.hpp"
#include "settings_checks.hpp"
#include "storm_centre.hpp"

namespace tevanor {

namespace {

// The access layer's warnings are sent at level 1; level 2 prints them.
constexpr std::int32_t kRunDebugLevel = 2;

// The access layer cannot fail here; its status is not examined.
void initialise_access_layer() {
  const std::string no_options;
  std::int32_t status = 0;
  ext_ncd_ioinit(no_options, status);
}

}  // namespace

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int n = 1; n < argc; ++n) arguments.emplace_back(argv[n]);
  return arguments;
}

RunContext start_up(int argc, char** argv) {
  treat_denormals_as_zero();
  CpuTimer cpu_timer;
  cpu_timer.start();
  set_qmx_debug_level(kRunDebugLevel);
  initialise_access_layer();
  // The run-level state of the storm search and the storm cylinder starts
  // at the zero values of the structs that hold it.
  RunConfig config;
  read_run_settings(command_line_arguments(argc, argv), config);
  check_argument_settings(config);
  // One run at a time in the directory: before the journal is looked at.
  lock_working_directory();
  // An output file the run could not open without blocking, or whose
  // records would go elsewhere, is refused before any file is changed.
  OutputFileSet output_files(config.switches);
  check_output_file_kinds(output_files);
  // A frame that a killed run left unfinished is undone before anything
  // else looks at the output files.
  recover_unfinished_frame();
  // The first frame starts from "storm_center": a file it cannot use is
  // refused now, before any output file is created or opened.
  (void)read_storm_center(std::string(kStormCenterFile));
  // So is a file the frames could not rewrite.
  check_rewritten_files(output_files);
  // A run that ends before its first frame removes the files it created.
  track_created_output_files();
  output_files.open_selected();
  return RunContext{std::move(config), std::move(output_files), cpu_timer};
}

}  // namespace tevanor
