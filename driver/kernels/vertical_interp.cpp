#include "vertical_interp.hpp"

#include <omp.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "undefined_value.hpp"

namespace tevanor {

namespace {

// The order of a vertical coordinate: whether value a lies below value b,
// and whether it lies at or above it. Both are false when either is a NaN.
struct Decreasing {  // pressure
  static bool below(float a, float b) { return a > b; }
  static bool at_or_above(float a, float b) { return a <= b; }
};
struct Increasing {  // height
  static bool below(float a, float b) { return a < b; }
  static bool at_or_above(float a, float b) { return a >= b; }
};

// One row j of every level. Each column keeps its own search start, reset to
// layer 1 for the row and carried upward from level to level, so a column
// costs at most nz + levels.size() - 1 comparisons; columns are visited x
// fastest within each level.
template <class Order>
void interpolate_row(int j, int nx, int nz, const Field3& z, std::span<const float> levels,
                     std::span<const Field3* const> sources, std::span<Field3* const> targets,
                     std::vector<int>& search_start) {
  search_start.assign(static_cast<std::size_t>(nx), 1);
  const int level_count = static_cast<int>(levels.size());
  const std::size_t field_count = sources.size();
  for (int level = 1; level <= level_count; ++level) {
    const float target = levels[static_cast<std::size_t>(level - 1)];
    for (int i = 1; i <= nx; ++i) {
      const auto undefined = [&] {
        for (std::size_t f = 0; f < field_count; ++f) (*targets[f])(i, j, level) = kUndefinedValue;
      };
      // Below the lowest mid-layer, or at or above the top one.
      if (Order::below(target, z(i, j, 1)) || Order::at_or_above(target, z(i, j, nz))) {
        undefined();
        continue;
      }
      int& k0 = search_start[static_cast<std::size_t>(i - 1)];
      int k = k0;
      // The bound keeps a column that is not monotone inside the column.
      while (k + 1 < nz && Order::at_or_above(target, z(i, j, k + 1))) ++k;
      const float upper = z(i, j, k + 1);
      const float w = (target - upper) / (z(i, j, k) - upper);
      if (std::isnan(w)) {  // a NaN coordinate: the level stays undefined
        undefined();
        continue;
      }
      for (std::size_t f = 0; f < field_count; ++f) {
        const Field3& s = *sources[f];
        (*targets[f])(i, j, level) = (1.0f - w) * s(i, j, k + 1) + w * s(i, j, k);
      }
      k0 = k;
    }
  }
}

template <class Order>
void interpolate_columns(int nx, int ny, int nz, const Field3& z, std::span<const float> levels,
                         std::span<const Field3* const> sources,
                         std::span<Field3* const> targets) {
  if (nz < 2) {  // no pair of mid-layers brackets anything
    for (Field3* target : targets) target->fill(kUndefinedValue);
    return;
  }
  // Rows are independent: each thread takes whole rows, with its own search
  // starts (taken here, so that nothing is allocated on the threads).
  std::vector<std::vector<int>> search_starts(static_cast<std::size_t>(omp_get_max_threads()),
                                              std::vector<int>(static_cast<std::size_t>(nx)));
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= ny; ++j)
    interpolate_row<Order>(j, nx, nz, z, levels, sources, targets,
                           search_starts[static_cast<std::size_t>(omp_get_thread_num())]);
}

}  // namespace

void interpolate_in_pressure(int nx, int ny, int nz, const Field3& pp,
                             std::span<const float> levels,
                             std::span<const Field3* const> sources,
                             std::span<Field3* const> targets) {
  interpolate_columns<Decreasing>(nx, ny, nz, pp, levels, sources, targets);
}

void interpolate_in_height(int nx, int ny, int nz, const Field3& gh,
                           std::span<const float> levels,
                           std::span<const Field3* const> sources,
                           std::span<Field3* const> targets) {
  interpolate_columns<Increasing>(nx, ny, nz, gh, levels, sources, targets);
}

}  // namespace tevanor
