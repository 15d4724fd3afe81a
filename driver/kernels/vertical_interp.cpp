#include "vertical_interp.hpp"

#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "behind_frame.hpp"
#include "cpu_features.hpp"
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

// The bracket of every column of a row at every level, level by level (x
// fastest): the lower mid-layer k of the pair about the level and its
// weight w; k is 0 where the level lies outside the column or the weight
// is a NaN.
struct RowBrackets {
  std::vector<int> k;
  std::vector<float> w;
  std::vector<int> search_start;  // a column's first layer to try
};

// Each column keeps its own search start, reset to layer 1 for the row and
// carried upward from level to level, so a column costs at most
// nz + levels.size() - 1 comparisons. `bracket` and `weight` hold the row's
// nx * levels.size() brackets, level by level; `search_start` nx values.
template <class Order>
void bracket_row(int j, int nx, int nz, const Field3& z, std::span<const float> levels,
                 int* bracket, float* weight, std::vector<int>& search_start) {
  search_start.assign(static_cast<std::size_t>(nx), 1);
  const int level_count = static_cast<int>(levels.size());
  for (int level = 1; level <= level_count; ++level) {
    const float target = levels[static_cast<std::size_t>(level - 1)];
    const std::size_t first = static_cast<std::size_t>(level - 1) * static_cast<std::size_t>(nx);
    for (int i = 1; i <= nx; ++i) {
      const std::size_t at = first + static_cast<std::size_t>(i - 1);
      bracket[at] = 0;
      // Below the lowest mid-layer, or at or above the top one.
      if (Order::below(target, z(i, j, 1)) || Order::at_or_above(target, z(i, j, nz))) continue;
      int& k0 = search_start[static_cast<std::size_t>(i - 1)];
      int k = k0;
      // The bound keeps a column that is not monotone inside the column.
      while (k + 1 < nz && Order::at_or_above(target, z(i, j, k + 1))) ++k;
      const float upper = z(i, j, k + 1);
      const float w = (target - upper) / (z(i, j, k) - upper);
      if (std::isnan(w)) continue;  // a NaN coordinate: the level stays undefined
      bracket[at] = k;
      weight[at] = w;
      k0 = k;
    }
  }
}

// One level of one row: column i (from 0) at mid-layer k (from 1) is
// source[i + (k - 1) * layer]; the target is the weighted mean of the
// bracket's two mid-layers, or undefined where the bracket is 0.
void interpolate_level_row(const float* source, std::size_t layer, const int* bracket,
                           const float* weight, float* target, std::size_t columns) {
  for (std::size_t i = 0; i < columns; ++i) {
    const int k = bracket[i];
    if (k == 0) {
      target[i] = kUndefinedValue;
      continue;
    }
    const float w = weight[i];
    const float* column = source + i;
    target[i] = (1.0f - w) * column[static_cast<std::size_t>(k) * layer] +
                w * column[static_cast<std::size_t>(k - 1) * layer];
  }
}

// The same eight columns at a time where the processor has AVX2: the two
// mid-layers of each column (a bracket of 0 reads layers 1 and 0 of its
// own column, then takes the undefined value), the same products and sum.
// Where the eight columns read the same mid-layers, as they mostly do, the
// two are loaded whole; otherwise they are gathered, which costs several
// times as much. Only for fields of fewer than 2^31 values, whose offsets
// fit an int.
[[gnu::target("avx2")]] void interpolate_level_row_avx2(const float* source, std::size_t layer,
                                                        const int* bracket, const float* weight,
                                                        float* target, std::size_t columns) {
  constexpr std::size_t kWidth = 8;
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i layer_v = _mm256_set1_epi32(static_cast<int>(layer));
  const __m256i one = _mm256_set1_epi32(1);
  std::size_t i = 0;
  for (; i + kWidth <= columns; i += kWidth) {
    const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bracket + i));
    const __m256i undefined = _mm256_cmpeq_epi32(k, _mm256_setzero_si256());
    const __m256i upper = _mm256_max_epi32(k, one);
    const __m256i first_upper = _mm256_broadcastd_epi32(_mm256_castsi256_si128(upper));
    __m256 a, b;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(upper, first_upper)) == -1) {
      const float* column = source + i;
      const auto k_above = static_cast<std::size_t>(_mm256_cvtsi256_si32(upper));
      a = _mm256_loadu_ps(column + k_above * layer);
      b = _mm256_loadu_ps(column + (k_above - 1) * layer);
    } else {
      const __m256i at = _mm256_add_epi32(lanes, _mm256_set1_epi32(static_cast<int>(i)));
      const __m256i above = _mm256_add_epi32(at, _mm256_mullo_epi32(upper, layer_v));
      const __m256i below =
          _mm256_add_epi32(at, _mm256_mullo_epi32(_mm256_sub_epi32(upper, one), layer_v));
      a = _mm256_i32gather_ps(source, above, 4);
      b = _mm256_i32gather_ps(source, below, 4);
    }
    const __m256 w = _mm256_loadu_ps(weight + i);
    const __m256 value = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), w), a),
                                       _mm256_mul_ps(w, b));
    _mm256_storeu_ps(target + i, _mm256_blendv_ps(value, _mm256_set1_ps(kUndefinedValue),
                                                  _mm256_castsi256_ps(undefined)));
  }
  interpolate_level_row(source + i, layer, bracket + i, weight + i, target + i, columns - i);
}

// One row of every target, field after field (each reads one source and
// writes one target, level by level along x).
void interpolate_row(int j, int nx, int level_count, const int* bracket, const float* weight,
                     std::span<const Field3* const> sources, std::span<Field3* const> targets) {
  static const bool avx2 = cpu_has_avx2();
  const auto columns = static_cast<std::size_t>(nx);
  for (std::size_t f = 0; f < sources.size(); ++f) {
    const Field3& s = *sources[f];
    Field3& t = *targets[f];
    // Column i of the row at mid-layer k is source[i - 1 + (k - 1) * layer].
    const float* source = &s(1, j, 1);
    const std::size_t layer = s.plane_size();
    const bool gather = avx2 && s.size() <= static_cast<std::size_t>(INT32_MAX);
    for (int level = 1; level <= level_count; ++level) {
      const std::size_t first = static_cast<std::size_t>(level - 1) * columns;
      float* target = &t(1, j, level);
      if (gather)
        interpolate_level_row_avx2(source, layer, bracket + first, weight + first, target, columns);
      else
        interpolate_level_row(source, layer, bracket + first, weight + first, target, columns);
    }
  }
}

template <class Order>
void interpolate_columns(int nx, int ny, int nz, const Field3& z,
                         std::span<const LevelTargets> tables,
                         std::span<const Field3* const> sources) {
  if (nz < 2) {  // no pair of mid-layers brackets anything
    for (const LevelTargets& table : tables)
      for (Field3* target : table.targets) target->fill(kUndefinedValue);
    return;
  }
  // Rows are independent: each worker takes whole rows, with its own
  // brackets for each table (taken here, so that nothing is allocated on
  // the threads).
  const auto workers = static_cast<std::size_t>(frame_loop_workers());
  std::vector<RowBrackets> brackets;
  brackets.reserve(workers * tables.size());
  for (std::size_t t = 0; t < workers; ++t)
    for (const LevelTargets& table : tables) {
      const std::size_t row_points = static_cast<std::size_t>(nx) * table.levels.size();
      brackets.push_back(RowBrackets{std::vector<int>(row_points), std::vector<float>(row_points),
                                     std::vector<int>(static_cast<std::size_t>(nx))});
    }
  run_frame_items(static_cast<std::size_t>(ny), 1, [&](std::size_t row, int worker) {
    const std::size_t first = static_cast<std::size_t>(worker) * tables.size();
    const int j = static_cast<int>(row) + 1;
    for (std::size_t n = 0; n < tables.size(); ++n) {
      RowBrackets& b = brackets[first + n];
      const LevelTargets& table = tables[n];
      bracket_row<Order>(j, nx, nz, z, table.levels, b.k.data(), b.w.data(), b.search_start);
      interpolate_row(j, nx, static_cast<int>(table.levels.size()), b.k.data(), b.w.data(),
                      sources, table.targets);
    }
  });
}

// The same for one table, target after target: the brackets of every row
// first, kept for the whole grid (column, level, row), then each target
// whole over the rows, after start(index) has sized it. Every value is the
// one interpolate_columns gives.
template <class Order>
void interpolate_columns_in_turn(int nx, int ny, int nz, const Field3& z,
                                 std::span<const float> levels,
                                 std::span<const Field3* const> sources,
                                 std::span<Field3* const> targets, const TargetStart& start) {
  if (nz < 2) {
    for (std::size_t f = 0; f < targets.size(); ++f) {
      start(f);
      targets[f]->fill(kUndefinedValue);
    }
    return;
  }
  const int level_count = static_cast<int>(levels.size());
  Array3<int> bracket;
  Field3 weight;
  bracket.resize_for_overwrite(nx, level_count, ny);
  weight.resize_for_overwrite(nx, level_count, ny);
  std::vector<std::vector<int>> search_starts(static_cast<std::size_t>(frame_loop_workers()),
                                              std::vector<int>(static_cast<std::size_t>(nx)));
  const auto rows = static_cast<std::size_t>(ny);
  run_frame_items(rows, 1, [&](std::size_t row, int worker) {
    const int j = static_cast<int>(row) + 1;
    bracket_row<Order>(j, nx, nz, z, levels, &bracket(1, 1, j), &weight(1, 1, j),
                       search_starts[static_cast<std::size_t>(worker)]);
  });
  for (std::size_t f = 0; f < sources.size(); ++f) {
    start(f);
    run_frame_items(rows, 1, [&](std::size_t row, int) {
      const int j = static_cast<int>(row) + 1;
      interpolate_row(j, nx, level_count, &bracket(1, 1, j), &weight(1, 1, j),
                      sources.subspan(f, 1), targets.subspan(f, 1));
    });
  }
}

}  // namespace

void interpolate_in_pressure(int nx, int ny, int nz, const Field3& pp,
                             std::span<const float> levels,
                             std::span<const Field3* const> sources,
                             std::span<Field3* const> targets) {
  const LevelTargets table{levels, targets};
  interpolate_columns<Decreasing>(nx, ny, nz, pp, {&table, 1}, sources);
}

void interpolate_in_pressure(int nx, int ny, int nz, const Field3& pp,
                             std::span<const LevelTargets> tables,
                             std::span<const Field3* const> sources) {
  interpolate_columns<Decreasing>(nx, ny, nz, pp, tables, sources);
}

void interpolate_in_height(int nx, int ny, int nz, const Field3& gh,
                           std::span<const float> levels,
                           std::span<const Field3* const> sources,
                           std::span<Field3* const> targets) {
  // The targets are sized already.
  interpolate_columns_in_turn<Increasing>(nx, ny, nz, gh, levels, sources, targets,
                                          [](std::size_t) {});
}

void interpolate_in_height_in_turn(int nx, int ny, int nz, const Field3& gh,
                                   std::span<const float> levels,
                                   std::span<const Field3* const> sources,
                                   std::span<Field3* const> targets, const TargetStart& start) {
  interpolate_columns_in_turn<Increasing>(nx, ny, nz, gh, levels, sources, targets, start);
}

}  // namespace tevanor
