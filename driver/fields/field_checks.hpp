// Shape checks of the fields a step reads from the A-grid field set, and the
// text that names a shape in their diagnostics.
#pragma once

#include <string>
#include <string_view>

#include "agrid_fields.hpp"
#include "array.hpp"

namespace tevanor {

// "nx x ny x nz", e.g. "4 x 5 x 3".
std::string shape_text(int nx, int ny, int nz);
std::string shape_text(const Field3& f);
std::string shape_text(const GridSizes& sizes);  // the A-grid's nx x ny x nz

// Ends the run with a diagnostic (exit status 127) when f is not
// nx x ny x nz of sizes:
//   <prefix>field <name> is <f's shape>, the A-grid <nx x ny x nz>
// prefix names the step, e.g. "tevanor: cannot interpolate to pressure
// levels: ".
void require_agrid_shape(std::string_view prefix, std::string_view name, const Field3& f,
                         const GridSizes& sizes);

}  // namespace tevanor
