// A complete, valid command line for tevanor (29 positional arguments) with
// every product off, to be adjusted by position in tests.
#pragma once

#include <string>
#include <vector>

namespace tevanor::test {

inline std::vector<std::string> tevanor_arguments(const std::string& history_file) {
  return {history_file,
          "0", "0", "0", "0", "0", "0", "0", "0",  // products and tilt tracking off
          "0", "0", "0",                           // keep_rim, refine_coarse, surface_layer
          "1", "L", "09", "2026080100",            // domain, basin, cyclone, start date
          "10.0", "20.0", "0.8", "0.1", "0",       // standard grid settings
          "300.0", "0", "0",                       // cylinder
          "TEVA", "0", "0", "0", "2"};             // technique, wind10, mslp, precip, tdef
}

// Sets argument `position` (1-based, as on the command line).
inline void set_argument(std::vector<std::string>& args, int position, const std::string& value) {
  args.at(static_cast<std::size_t>(position - 1)) = value;
}

}  // namespace tevanor::test
