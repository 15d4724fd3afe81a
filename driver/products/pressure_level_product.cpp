#include "pressure_level_product.hpp"

namespace tevanor {

namespace {

constexpr std::string_view kDataFile = "press_lev.dat";
constexpr std::string_view kRotatedTitle = "Pressure-level data on rotated latlon grid";
constexpr std::string_view kStandardTitle = "Pressure-level data on standard latlon grid";

std::vector<LevelFieldSpec> pressure_fields(const PressureLevelFields& p) {
  return {
      {"uu", &p.uu, "rotated x-wind (m/s)", "zonal wind comp (m/s)", LevelClamp::None},
      {"vv", &p.vv, "rotated y-wind (m/s)", "meridional wind (m/s)", LevelClamp::None},
      {"ww", &p.ww, "vertical  wind (m/s)", "vertical  wind (m/s)", LevelClamp::None},
      {"tt", &p.tt, "air temperature (K)", "air temperature (K)", LevelClamp::None},
      {"td", &p.td, "dewpoint temperature (K)", "dewpoint temperature (K)", LevelClamp::DewPoint},
      {"qt", &p.qt, "equiv. pot. temperature (K)", "equiv. pot. temperature (K)",
       LevelClamp::None},
      {"gh", &p.gh, "geopotential height (m)", "geopotential height (m)", LevelClamp::None},
      {"qq", &p.qq, "specific humidity (kg/kg)", "specific humidity (kg/kg)",
       LevelClamp::NonNegative},
      {"cw", &p.cw, "total condensate  (kg/kg)", "total condensate  (kg/kg)",
       LevelClamp::NonNegative},
      {"rh", &p.rh, "relative humidity (%)", "relative humidity (%)",
       LevelClamp::RelativeHumidity},
  };
}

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
  spec.fields = pressure_fields(levels);
  spec.temperature = &levels.tt;
  write_level_product(spec, surface_stack_planes(fields, geometry), config, sizes, domain,
                      files);
  levels = PressureLevelFields{};
}

}  // namespace tevanor
