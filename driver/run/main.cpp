// tevanor: the storm diagnostics post-processor.
#include <new>
#include <stdexcept>

#include "frame_loop.hpp"
#include "start_up.hpp"
#include "stop.hpp"

int main(int argc, char** argv) {
  try {
    tevanor::RunContext run = tevanor::start_up(argc, argv);
    tevanor::run_history_frames(run);
  } catch (const std::bad_alloc&) {
    tevanor::fail_run("tevanor: out of memory: an array of the run cannot be allocated");
  } catch (const std::length_error&) {
    tevanor::fail_run("tevanor: out of memory: an array of the run is longer than can be held");
  }
}
