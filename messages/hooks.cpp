// The hooks this program supplies to the message module: no time string
// and no grid name; an abort is a stop after a failure.
#include "qmx_error.hpp"
#include "stop.hpp"
#include "text.hpp"

namespace tevanor {

void get_current_time_string(std::string& time_string) { assign_padded(time_string, ""); }

void get_current_grid_name(std::string& grid_name) { assign_padded(grid_name, ""); }

void qmx_abort() { stop_run(kStopFailed); }

}  // namespace tevanor
