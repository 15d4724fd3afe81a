// tevanor: the storm diagnostics post-processor.
#include "allocation_failure.hpp"
#include "frame_loop.hpp"
#include "start_up.hpp"

int main(int argc, char** argv) {
  tevanor::run_failing_on_allocation([argc, argv] {
    // Start-up comes first and yields the run context that the frame loop then works through.
    tevanor::RunContext run = tevanor::start_up(argc, argv);
    tevanor::run_history_frames(run);
  });
}
