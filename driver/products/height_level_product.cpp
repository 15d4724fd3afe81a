/*
 * Adapts the shared level-product writer to the height fields. It passes ten field slots (leaving
 * out geopotential height), gives the standard descriptor the rotated wording for them, rewords
 * the standard ps line, and uses the height levels as the z axis.
 */
#include "height_level_product.hpp"

namespace tevanor {

namespace {

constexpr std::string_view kDataFile = "height_lev.dat";
constexpr std::string_view kRotatedTitle = "Height-level data on rotated latlon grid";
constexpr std::string_view kStandardTitle = "Height-level data on standard latlon grid";

// Both descriptors word the level fields alike, the winds as grid-relative.
std::vector<LevelFieldSpec> height_fields(const HeightFields& h) {
  // The nullptr sits in the gh slot; level_field_specs skips null slots, so gh gets neither
  // records nor a variable line.
  std::vector<LevelFieldSpec> specs = level_field_specs(
      {&h.uu, &h.vv, &h.ww, &h.tt, &h.td, &h.qt, nullptr, &h.pp, &h.qq, &h.cw, &h.rh});
  // After this, the winds read "rotated x-wind" and "rotated y-wind" in the standard descriptor
  // too.
  for (LevelFieldSpec& spec : specs) spec.standard_description = spec.rotated_description;
  return specs;
}

}  // namespace

std::int64_t height_level_frame_records(std::int32_t levels) {
  // The default HeightFields is only counted and not kept. With 39 levels this gives 22 + 10 * 39
  // = 412, since surface_stack_planes lists 22 planes.
  return kSurfaceStackPlanes + static_cast<std::int64_t>(height_fields(HeightFields{}).size()) * levels;
}

void write_height_level_product(const RunConfig& config, const GridSizes& sizes,
                                const DomainAttributes& domain, const AGridFields& fields,
                                const GridGeometry& geometry, const HeightFields& heights,
                                LevelProductFiles files) {
  LevelProductSpec spec = level_product_spec(kDataFile, kRotatedTitle, kStandardTitle,
                                             config.switches.accumulate_precip);
  set_description(spec.standard_stack, "ps", "surface air   pressure (mb)");
  spec.z_axis = levels_axis(kHeightLevels);
  spec.fields = height_fields(heights);
  // The dew-point clamp refines this tt level beside td when refine_levels is on.
  spec.temperature = &heights.tt;
  write_level_product(spec, surface_stack_planes(fields, geometry), config, sizes, domain,
                      files);
}

}  // namespace tevanor
