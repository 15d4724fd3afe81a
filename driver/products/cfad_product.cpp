#include "cfad_product.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "behind_frame.hpp"
#include "field_checks.hpp"
#include "fixed_format.hpp"
#include "plane_record.hpp"
#include "stop.hpp"

namespace tevanor {

namespace {

constexpr float kVelocityLimit = 20.0f;  // m/s, the centre of the upper end bin
constexpr float kBinWidth = 0.5f;        // m/s
constexpr float kPercent = 100.0f;

// Scaled velocities are clamped to this magnitude before rounding, so that
// any velocity beyond the end bins (up to infinity) rounds to a bin past
// them and the integer clamp puts it in the end bin on its side.
constexpr float kRoundingLimit = static_cast<float>(kCfadHalfBins + 1);

// Column of bin b in the table.
constexpr int table_column(int bin) { return bin + kCfadHalfBins + 1; }

constexpr std::string_view kTitle = "Constant Frequency by Altitude Diagrams";
constexpr std::string_view kVariable = "wwfr";
constexpr std::string_view kDescription = "vertical velocity distribution";

// Ends the run when the grid has no point to count or ww is not nx x ny x nz.
void check_grid(const GridSizes& sizes, const Field3& ww, std::string_view data_file) {
  const std::string prefix = "tevanor: cannot write \"" + std::string(data_file) + "\": ";
  if (sizes.nx < 1 || sizes.ny < 1 || sizes.nz < 1)
    fail_run(prefix + "the A-grid is " + shape_text(sizes) + " points");
  require_agrid_shape(prefix, "ww", ww, sizes);
}

}  // namespace

std::optional<int> cfad_bin(float w) {
  if (std::isnan(w)) return std::nullopt;
  const float scaled = std::clamp(w / kBinWidth, -kRoundingLimit, kRoundingLimit);
  return std::clamp(nint(scaled), -kCfadHalfBins, kCfadHalfBins);
}

Field2 cfad_table(const Field3& ww) {
  static_assert(kCfadHalfBins == static_cast<int>(kVelocityLimit / kBinWidth + 0.5f));
  Field2 table(kCfadBins, ww.nz(), 0.0f);
  // The integer product of the level's point count, converted to a real.
  const auto points = static_cast<std::int64_t>(ww.nx()) * ww.ny();
  const float scale = kPercent / static_cast<float>(points);
  // Levels are independent; each worker counts whole levels.
  run_frame_items(static_cast<std::size_t>(ww.nz()), 1, [&](std::size_t level, int) {
    const int k = static_cast<int>(level) + 1;
    std::array<std::int64_t, kCfadBins> counts{};
    for (float w : ww.level(k)) {
      const std::optional<int> bin = cfad_bin(w);
      if (bin) ++counts[static_cast<std::size_t>(*bin + kCfadHalfBins)];
    }
    for (int b = -kCfadHalfBins; b <= kCfadHalfBins; ++b)
      table(table_column(b), k) =
          static_cast<float>(counts[static_cast<std::size_t>(b + kCfadHalfBins)]) * scale;
  });
  return table;
}

DescriptorContent cfad_descriptor(std::int32_t nz, std::int32_t tdef_count) {
  DescriptorContent c;
  c.data_file = kCfadDataFile;
  c.title = kTitle;
  c.x = linear_axis(kCfadBins, -kVelocityLimit, kBinWidth);
  c.y = index_axis(nz);
  c.z = index_axis(1);
  c.tdef_count = tdef_count;
  c.variables = {VariableLine{std::string(kVariable), 0, std::string(kDescription)}};
  return c;
}

void write_cfad_product(const RunConfig& config, const GridSizes& sizes,
                        const AGridFields& fields, CfadProductFiles files) {
  check_grid(sizes, fields.ww, files.data.name());
  const DescriptorContent descriptor = cfad_descriptor(sizes.nz, config.settings.tdef_count);
  check_descriptor(descriptor, files.descriptor.name());

  const Field2 table = cfad_table(fields.ww);
  append_plane_record(files.data, table.span(), kCfadBins, sizes.nz);
  write_descriptor(files.descriptor, descriptor);
  files.descriptor.close();
  files.data.close();
}

}  // namespace tevanor
