#include "pressure_levels.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "field_checks.hpp"
#include "undefined_value.hpp"

namespace tevanor {

namespace {

constexpr int kFieldCount = 10;

struct FieldPairs {
  std::array<const Field3*, kFieldCount> source;
  std::array<Field3*, kFieldCount> target;
};

FieldPairs field_pairs(const AGridFields& f, PressureLevelFields& p) {
  return {{&f.uu, &f.vv, &f.ww, &f.tt, &f.td, &f.qt, &f.gh, &f.qq, &f.cw, &f.rh},
          {&p.uu, &p.vv, &p.ww, &p.tt, &p.td, &p.qt, &p.gh, &p.qq, &p.cw, &p.rh}};
}

void check_source_shapes(const GridSizes& sizes, const AGridFields& fields,
                         const FieldPairs& pairs) {
  const char* names[kFieldCount] = {"uu", "vv", "ww", "tt", "td", "qt", "gh", "qq", "cw", "rh"};
  constexpr std::string_view kPrefix = "tevanor: cannot interpolate to pressure levels: ";
  require_agrid_shape(kPrefix, "pp", fields.pp, sizes);
  for (int f = 0; f < kFieldCount; ++f)
    require_agrid_shape(kPrefix, names[f], *pairs.source[static_cast<std::size_t>(f)], sizes);
}

// One row j of every level. Each column keeps its own search start, reset to
// layer 1 for the row and carried upward from level to level, so a column
// costs at most nz + 39 pressure comparisons; columns are visited x fastest
// within each level.
void interpolate_row(int j, int nx, int nz, const Field3& pp, const FieldPairs& fields,
                     std::vector<int>& search_start) {
  search_start.assign(static_cast<std::size_t>(nx), 1);
  for (int level = 1; level <= kPressureLevelCount; ++level) {
    const float target = kPressureLevels[static_cast<std::size_t>(level - 1)];
    for (int i = 1; i <= nx; ++i) {
      if (target > pp(i, j, 1)) continue;    // below the lowest mid-layer
      if (target <= pp(i, j, nz)) continue;  // at or above the top mid-layer
      int& k0 = search_start[static_cast<std::size_t>(i - 1)];
      int k = k0;
      // The bound keeps a column that is not monotone inside the column.
      while (k + 1 < nz && pp(i, j, k + 1) >= target) ++k;
      const float upper = pp(i, j, k + 1);
      const float w = (target - upper) / (pp(i, j, k) - upper);
      if (std::isnan(w)) continue;  // a NaN pressure: leave the level undefined
      for (int f = 0; f < kFieldCount; ++f) {
        const Field3& s = *fields.source[static_cast<std::size_t>(f)];
        (*fields.target[static_cast<std::size_t>(f)])(i, j, level) =
            (1.0f - w) * s(i, j, k + 1) + w * s(i, j, k);
      }
      k0 = k;
    }
  }
}

}  // namespace

void interpolate_to_pressure_levels(const GridSizes& sizes, const AGridFields& fields,
                                    PressureLevelFields& out) {
  const int nx = sizes.nx, ny = sizes.ny, nz = sizes.nz;
  const FieldPairs pairs = field_pairs(fields, out);
  check_source_shapes(sizes, fields, pairs);
  for (Field3* f : pairs.target) f->resize(nx, ny, kPressureLevelCount, kUndefinedValue);
  if (nz < 2) return;  // no pair of mid-layers brackets anything
  std::vector<int> search_start;
  for (int j = 1; j <= ny; ++j) interpolate_row(j, nx, nz, fields.pp, pairs, search_start);
}

}  // namespace tevanor
