// Arrays the run cannot allocate.
#pragma once

#include <functional>

namespace tevanor {

// Runs `work`; when an array of it cannot be allocated (or is longer than
// can be held), the run ends with a diagnostic and exit status 127.
void run_failing_on_allocation(const std::function<void()>& work);

}  // namespace tevanor
