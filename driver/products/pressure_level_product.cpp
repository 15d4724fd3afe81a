/*
 * Builds the pressure-level product's spec on the shared level-product spec, rewording three
 * surface stack lines and setting the pressure z axis and the ten pressure-level fields, then
 * hands it to write_level_product. The spec's fields_done callback empties each pressure-level
 * field as soon as the writer reports its records done, so the fields are released during the
 * write rather than after it; the whole set is reset once the write returns.
 */
#include "pressure_level_product.hpp"

#include <array>
#include <cassert>
#include <cstddef>

namespace tevanor {

namespace {

constexpr std::string_view kDataFile = "press_lev.dat";
constexpr std::string_view kRotatedTitle = "Pressure-level data on rotated latlon grid";
constexpr std::string_view kStandardTitle = "Pressure-level data on standard latlon grid";

// The level fields on the pressure levels: all but the pressure itself.
std::vector<LevelFieldSpec> pressure_fields(const PressureLevelFields& p) {
  // The nullptr in the pp slot leaves pressure out, so the ten specs come in the same order as
  // pressure_level_members.
  return level_field_specs(
      {&p.uu, &p.vv, &p.ww, &p.tt, &p.td, &p.qt, &p.gh, nullptr, &p.qq, &p.cw, &p.rh});
}

}  // namespace

std::int64_t pressure_level_frame_records(std::int32_t levels) {
  // A default field set is used only to count the specs, so the count follows the list the writer
  // uses: 22 + 10 * 39 = 412 records for 39 levels.
  return kSurfaceStackPlanes + static_cast<std::int64_t>(pressure_fields(PressureLevelFields{}).size()) * levels;
}

void write_pressure_level_product(const RunConfig& config, const GridSizes& sizes,
                                  const DomainAttributes& domain, const AGridFields& fields,
                                  const GridGeometry& geometry, PressureLevelFields& levels,
                                  LevelProductFiles files, const FieldsReleased& released) {
  LevelProductSpec spec = level_product_spec(kDataFile, kRotatedTitle, kStandardTitle,
                                             config.switches.accumulate_precip);
  set_description(spec.rotated_stack, "u10", "10m rotated x-wind (m/s)");
  set_description(spec.rotated_stack, "v10", "10m rotated y-wind (m/s)");
  set_description(spec.standard_stack, "ps", "surface air   pressure (mb)");
  spec.z_axis = levels_axis(kPressureLevels);
  spec.fields = pressure_fields(levels);
  spec.temperature = &levels.tt;
  // Each field is released as soon as the file no longer needs it.
  const std::array<Field3*, kPressureFieldCount> members = pressure_level_members(levels);
  // The release callback maps a done count n onto members[0..n-1], so the spec order must match
  // the member order.
  for (std::size_t n = 0; n < members.size(); ++n) assert(spec.fields[n].field == members[n]);
  // members and released are captured by reference, so the callback may run only within
  // write_level_product below; released_count persists across calls, so each field is emptied once
  // and a repeated or smaller count empties nothing.
  spec.fields_done = [&members, &released, released_count = std::size_t{0}](
                         std::size_t done) mutable {
    for (; released_count < done; ++released_count) *members[released_count] = Field3{};
    // Reports the running total, for example 3 once uu, vv and ww are emptied.
    if (released) released(static_cast<int>(released_count));
  };
  write_level_product(spec, surface_stack_planes(fields, geometry), config, sizes, domain,
                      files);
  // Resets the whole set, including any field the callback did not reach.
  levels = PressureLevelFields{};
}

}  // namespace tevanor
