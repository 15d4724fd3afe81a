#include "vertical_interp.hpp"

#include <omp.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace tevanor {

namespace {

// One row j of every level. Each column keeps its own search start, reset to
// layer 1 for the row and carried upward from level to level, so a column
// costs at most nz + levels.size() - 1 pressure comparisons; columns are
// visited x fastest within each level.
void interpolate_row(int j, int nx, int nz, const Field3& pp, std::span<const float> levels,
                     std::span<const Field3* const> sources, std::span<Field3* const> targets,
                     std::vector<int>& search_start) {
  search_start.assign(static_cast<std::size_t>(nx), 1);
  const int level_count = static_cast<int>(levels.size());
  const std::size_t field_count = sources.size();
  for (int level = 1; level <= level_count; ++level) {
    const float target = levels[static_cast<std::size_t>(level - 1)];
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
      for (std::size_t f = 0; f < field_count; ++f) {
        const Field3& s = *sources[f];
        (*targets[f])(i, j, level) = (1.0f - w) * s(i, j, k + 1) + w * s(i, j, k);
      }
      k0 = k;
    }
  }
}

}  // namespace

void interpolate_in_pressure(int nx, int ny, int nz, const Field3& pp,
                             std::span<const float> levels,
                             std::span<const Field3* const> sources,
                             std::span<Field3* const> targets) {
  if (nz < 2) return;  // no pair of mid-layers brackets anything
  // Rows are independent: each thread takes whole rows, with its own
  // search starts (taken here, so that nothing is allocated on the threads).
  std::vector<std::vector<int>> search_starts(static_cast<std::size_t>(omp_get_max_threads()),
                                              std::vector<int>(static_cast<std::size_t>(nx)));
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= ny; ++j)
    interpolate_row(j, nx, nz, pp, levels, sources, targets,
                    search_starts[static_cast<std::size_t>(omp_get_thread_num())]);
}

}  // namespace tevanor
