#include "sigma_level_product.hpp"

namespace tevanor {

namespace {

constexpr std::string_view kDataFile = "sigma_lev.dat";
constexpr std::string_view kRotatedTitle = "Sigma-p-level data on rotated latlon grid";
constexpr std::string_view kStandardTitle = "Sigma-p-level data on standard latlon grid";

std::vector<LevelFieldSpec> sigma_fields(const AGridFields& f) {
  return {
      {"uu", &f.uu, "rotated x-wind (m/s)", "zonal wind comp (m/s)", LevelClamp::None},
      {"vv", &f.vv, "rotated y-wind (m/s)", "meridional wind (m/s)", LevelClamp::None},
      {"ww", &f.ww, "vertical  wind (m/s)", "vertical  wind (m/s)", LevelClamp::None},
      {"tt", &f.tt, "air temperature (K)", "air temperature (K)", LevelClamp::None},
      {"td", &f.td, "dewpoint temperature (K)", "dewpoint temperature (K)", LevelClamp::DewPoint},
      {"qt", &f.qt, "equiv. pot. temperature (K)", "equiv. pot. temperature (K)",
       LevelClamp::None},
      {"gh", &f.gh, "geopotential height (m)", "geopotential height (m)", LevelClamp::None},
      {"pp", &f.pp, "air  pressure  (mb)", "air  pressure  (mb)", LevelClamp::None},
      {"qq", &f.qq, "specific humidity (kg/kg)", "specific humidity (kg/kg)",
       LevelClamp::NonNegative},
      {"cw", &f.cw, "total condensate  (kg/kg)", "total condensate  (kg/kg)",
       LevelClamp::NonNegative},
      {"rh", &f.rh, "relative humidity (%)", "relative humidity (%)",
       LevelClamp::RelativeHumidity},
  };
}

}  // namespace

std::int64_t sigma_level_frame_records(std::int32_t levels) {
  return kSurfaceStackPlanes + static_cast<std::int64_t>(sigma_fields(AGridFields{}).size()) * levels;
}

void write_sigma_level_product(const RunConfig& config, const GridSizes& sizes,
                               const DomainAttributes& domain, const AGridFields& fields,
                               const GridGeometry& geometry, LevelProductFiles files) {
  LevelProductSpec spec = level_product_spec(kDataFile, kRotatedTitle, kStandardTitle,
                                             config.switches.accumulate_precip);
  spec.z_axis = index_axis(sizes.nz);
  spec.fields = sigma_fields(fields);
  spec.temperature = &fields.tt;
  write_level_product(spec, surface_stack_planes(fields, geometry), config, sizes, domain,
                      files);
}

}  // namespace tevanor
