#include "sigma_level_product.hpp"

namespace tevanor {

namespace {

constexpr std::string_view kDataFile = "sigma_lev.dat";
constexpr std::string_view kRotatedTitle = "Sigma-p-level data on rotated latlon grid";
constexpr std::string_view kStandardTitle = "Sigma-p-level data on standard latlon grid";

}  // namespace

void write_sigma_level_product(const RunConfig& config, const GridSizes& sizes,
                               const DomainAttributes& domain, const AGridFields& fields,
                               const GridGeometry& geometry, LevelProductFiles files) {
  LevelProductSpec spec = level_product_spec(kDataFile, kRotatedTitle, kStandardTitle,
                                             config.switches.accumulate_precip);
  spec.z_axis = index_axis(sizes.nz);
  spec.fields = level_field_specs({&fields.uu, &fields.vv, &fields.ww, &fields.tt, &fields.td,
                                   &fields.qt, &fields.gh, &fields.pp, &fields.qq, &fields.cw,
                                   &fields.rh});
  spec.temperature = &fields.tt;
  write_level_product(spec, surface_stack_planes(fields, geometry), config, sizes, domain,
                      files);
}

}  // namespace tevanor
