/*
 * Runs the work and ends the run with a message through fail_run when it throws std::bad_alloc or
 * std::length_error; any other exception passes on uncaught.
 */
#include "allocation_failure.hpp"

#include <new>
#include <stdexcept>

#include "stop.hpp"

namespace tevanor {

void run_failing_on_allocation(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    fail_run("tevanor: out of memory: an array of the run cannot be allocated");
  } catch (const std::length_error&) {
    // A standard container throws this when asked to hold more elements than its max_size allows.
    fail_run("tevanor: out of memory: an array of the run is longer than can be held");
  }
}

}  // namespace tevanor
