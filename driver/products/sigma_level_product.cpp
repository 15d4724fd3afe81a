/*
 * Writes the sigma-level product straight from the A-grid field set: all eleven level fields, pp
 * included, on the nz model mid-layers with an index z axis. No fields_done callback is set, so
 * nothing is released and the field set stays as it was.
 */
#include "sigma_level_product.hpp"

namespace tevanor {

namespace {

constexpr std::string_view kDataFile = "sigma_lev.dat";
constexpr std::string_view kRotatedTitle = "Sigma-p-level data on rotated latlon grid";
constexpr std::string_view kStandardTitle = "Sigma-p-level data on standard latlon grid";

// Every level field, on the model mid-layers as the A-grid field set holds them.
std::vector<LevelFieldSpec> sigma_fields(const AGridFields& f) {
  return level_field_specs(
      {&f.uu, &f.vv, &f.ww, &f.tt, &f.td, &f.qt, &f.gh, &f.pp, &f.qq, &f.cw, &f.rh});
}

}  // namespace

std::int64_t sigma_level_frame_records(std::int32_t levels) {
  // 22 + 11 * levels records; nz 40, for example, gives 462.
  return kSurfaceStackPlanes + static_cast<std::int64_t>(sigma_fields(AGridFields{}).size()) * levels;
}

void write_sigma_level_product(const RunConfig& config, const GridSizes& sizes,
                               const DomainAttributes& domain, const AGridFields& fields,
                               const GridGeometry& geometry, LevelProductFiles files,
                               const std::function<void()>& qt_ready) {
  LevelProductSpec spec = level_product_spec(kDataFile, kRotatedTitle, kStandardTitle,
                                             config.switches.accumulate_precip);
  spec.z_axis = index_axis(sizes.nz);
  spec.fields = sigma_fields(fields);
  // Only qt gets the hook, matched by address against fields.qt; an empty qt_ready leaves it
  // unset.
  for (LevelFieldSpec& field : spec.fields)
    if (field.field == &fields.qt) field.before_reading = qt_ready;
  // The dew-point clamp on the refined grid compares td with this A-grid tt.
  spec.temperature = &fields.tt;
  write_level_product(spec, surface_stack_planes(fields, geometry), config, sizes, domain,
                      files);
}

}  // namespace tevanor
