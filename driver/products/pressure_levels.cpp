/*
 * Checks the A-grid sources and sizes the ten pressure-level fields, then interpolates both level
 * tables in one pass of interpolate_in_pressure. The source array and the member array list the
 * fields in the same order, so target n is filled from source n.
 */
#include "pressure_levels.hpp"

#include <cstddef>

#include "field_checks.hpp"
#include "vertical_interp.hpp"

namespace tevanor {

std::array<Field3*, kPressureFieldCount> pressure_level_members(PressureLevelFields& p) {
  return {&p.uu, &p.vv, &p.ww, &p.tt, &p.td, &p.qt, &p.gh, &p.qq, &p.cw, &p.rh};
}

PressureSources checked_pressure_sources(std::string_view prefix, const GridSizes& sizes,
                                         const AGridFields& f) {
  // Same order as kPressureFieldNames and pressure_level_members, so index n names, reads and
  // fills one field.
  const PressureSources sources = {&f.uu, &f.vv, &f.ww, &f.tt, &f.td,
                                   &f.qt, &f.gh, &f.qq, &f.cw, &f.rh};
  // pp is checked as well, being the vertical coordinate each column is bracketed in.
  require_agrid_shape(prefix, "pp", f.pp, sizes);
  for (std::size_t n = 0; n < sources.size(); ++n)
    require_agrid_shape(prefix, kPressureFieldNames[n], *sources[n], sizes);
  return sources;
}

void interpolate_to_pressure_levels(const GridSizes& sizes, const AGridFields& fields,
                                    PressureLevelFields& out) {
  interpolate_to_pressure_levels(sizes, fields, out, {}, {});
}

void interpolate_to_pressure_levels(const GridSizes& sizes, const AGridFields& fields,
                                    PressureLevelFields& out,
                                    std::span<Field3* const> more_targets,
                                    std::span<const float> more_levels) {
  const int nx = sizes.nx, ny = sizes.ny, nz = sizes.nz;
  const PressureSources sources = checked_pressure_sources(
      "tevanor: cannot interpolate to pressure levels: ", sizes, fields);
  const auto levels = pressure_level_members(out);
  // Only the shape is fixed here; the values come from interpolate_in_pressure.
  for (Field3* f : levels) f->resize_for_overwrite(nx, ny, kPressureLevelCount);
  const LevelTargets tables[] = {{kPressureLevels, levels}, {more_levels, more_targets}};
  // Without extra targets the span covers only the first table, so the empty second entry is never
  // passed.
  interpolate_in_pressure(nx, ny, nz, fields.pp, std::span(tables, more_targets.empty() ? 1 : 2),
                          sources);
}

}  // namespace tevanor
