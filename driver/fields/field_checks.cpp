/*
 * Formats field shapes as "nx x ny x nz" and stops the run when a field's shape is not the
 * A-grid's.
 */
#include "field_checks.hpp"

#include "stop.hpp"

namespace tevanor {

std::string shape_text(int nx, int ny, int nz) {
  return std::to_string(nx) + " x " + std::to_string(ny) + " x " + std::to_string(nz);
}

std::string shape_text(const Field3& f) { return shape_text(f.nx(), f.ny(), f.nz()); }

std::string shape_text(const GridSizes& sizes) {
  return shape_text(sizes.nx, sizes.ny, sizes.nz);
}

void require_agrid_shape(std::string_view prefix, std::string_view name, const Field3& f,
                         const GridSizes& sizes) {
  // All three dimensions must match; otherwise the message gives the field's shape and the
  // A-grid's, after the caller's prefix.
  if (f.nx() == sizes.nx && f.ny() == sizes.ny && f.nz() == sizes.nz) return;
  fail_run(std::string(prefix) + "field " + std::string(name) + " is " + shape_text(f) +
           ", the A-grid " + shape_text(sizes));
}

}  // namespace tevanor
