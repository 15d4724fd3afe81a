#include "pressure_level_product.hpp"

namespace tevanor {

namespace {

constexpr std::string_view kDataFile = "press_lev.dat";
constexpr std::string_view kRotatedTitle = "Pressure-level data on rotated latlon grid";
constexpr std::string_view kStandardTitle = "Pressure-level data on standard latlon grid";

}  // namespace

void write_pressure_level_product(const RunConfig& config, const GridSizes& sizes,
                                  const DomainAttributes& domain, const AGridFields& fields,
                                  const GridGeometry& geometry, PressureLevelFields& levels,
                                  LevelProductFiles files) {
  LevelProductSpec spec = level_product_spec(kDataFile, kRotatedTitle, kStandardTitle,
                                             config.switches.accumulate_precip);
  set_description(spec.rotated_stack, "u10", "10m rotated x-wind (m/s)");
  set_description(spec.rotated_stack, "v10", "10m rotated y-wind (m/s)");
  set_description(spec.standard_stack, "ps", "surface air   pressure (mb)");
  spec.z_axis = levels_axis(kPressureLevels);
  spec.fields = level_field_specs({&levels.uu, &levels.vv, &levels.ww, &levels.tt, &levels.td,
                                   &levels.qt, &levels.gh, nullptr, &levels.qq, &levels.cw,
                                   &levels.rh});
  spec.temperature = &levels.tt;
  write_level_product(spec, surface_stack_planes(fields, geometry), config, sizes, domain,
                      files);
}

}  // namespace tevanor
