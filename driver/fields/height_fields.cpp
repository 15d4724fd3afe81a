#include "height_fields.hpp"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "field_checks.hpp"
#include "stop.hpp"
#include "undefined_value.hpp"

namespace tevanor {

namespace {

constexpr int kInterpolatedCount = 10;

struct FieldPairs {
  std::array<const Field3*, kInterpolatedCount> source;
  std::array<Field3*, kInterpolatedCount> target;
};

FieldPairs field_pairs(const AGridFields& f, HeightFields& h) {
  return {{&f.uu, &f.vv, &f.ww, &f.tt, &f.td, &f.qt, &f.pp, &f.qq, &f.cw, &f.rh},
          {&h.uu, &h.vv, &h.ww, &h.tt, &h.td, &h.qt, &h.pp, &h.qq, &h.cw, &h.rh}};
}

constexpr std::string_view kRefusal = "tevanor: cannot build the height fields: ";

[[noreturn]] void refuse(const std::string& reason) { fail_run(std::string(kRefusal) + reason); }

void check_inputs(const GridSizes& sizes, const AGridFields& fields, const FieldPairs& pairs,
                  const GridGeometry& geometry) {
  const char* names[kInterpolatedCount] = {"uu", "vv", "ww", "tt", "td",
                                           "qt", "pp", "qq", "cw", "rh"};
  auto check = [&sizes](const char* name, const Field3& f) {
    require_agrid_shape(kRefusal, name, f, sizes);
  };
  check("gh", fields.gh);
  for (int f = 0; f < kInterpolatedCount; ++f)
    check(names[f], *pairs.source[static_cast<std::size_t>(f)]);
  if (geometry.dx_m.size() != static_cast<std::size_t>(sizes.ny))
    refuse("the geometry has " + std::to_string(geometry.dx_m.size()) + " row spacings for " +
           std::to_string(sizes.ny) + " rows");
}

// One row j of every level. Each column keeps its own search start, reset to
// layer 1 for the row and carried upward from level to level (the table
// increases), so a column costs at most nz + 39 height comparisons; within
// a level the columns are visited x fastest.
void interpolate_row(int j, int nx, int nz, const Field3& gh, const FieldPairs& fields,
                     std::vector<int>& search_start) {
  search_start.assign(static_cast<std::size_t>(nx), 1);
  for (int level = 1; level <= kHeightLevelCount; ++level) {
    const float target = kHeightLevels[static_cast<std::size_t>(level - 1)];
    for (int i = 1; i <= nx; ++i) {
      if (target < gh(i, j, 1)) continue;    // below the lowest mid-layer
      if (target >= gh(i, j, nz)) continue;  // at or above the top mid-layer
      int& k0 = search_start[static_cast<std::size_t>(i - 1)];
      int k = k0;
      // gh(nz) > target, so the search stops below nz.
      while (gh(i, j, k + 1) <= target) ++k;
      const float upper = gh(i, j, k + 1);
      const float w = (upper - target) / (upper - gh(i, j, k));
      if (std::isnan(w)) continue;  // a NaN height: leave the level undefined
      for (int f = 0; f < kInterpolatedCount; ++f) {
        const Field3& s = *fields.source[static_cast<std::size_t>(f)];
        (*fields.target[static_cast<std::size_t>(f)])(i, j, level) =
            (1.0f - w) * s(i, j, k + 1) + w * s(i, j, k);
      }
      k0 = k;
    }
  }
}

bool defined(float a, float b, float c, float d) {
  return a < kUndefinedValue && b < kUndefinedValue && c < kUndefinedValue &&
         d < kUndefinedValue;
}

// Centred differences of the level's winds on the interior points; the
// outer rows and columns, and every point one of whose four neighbours is
// undefined, keep the undefined value. The point's own value plays no part.
void differentiate_level(int level, int nx, int ny, const GridGeometry& geometry,
                         HeightFields& h) {
  const float dy_m = geometry.dy_m;
  for (int j = 2; j <= ny - 1; ++j) {
    const float dx_m = geometry.row_dx_m(j);
    for (int i = 2; i <= nx - 1; ++i) {
      const float uw = h.uu(i - 1, j, level), ue = h.uu(i + 1, j, level);
      const float us = h.uu(i, j - 1, level), un = h.uu(i, j + 1, level);
      const float vw = h.vv(i - 1, j, level), ve = h.vv(i + 1, j, level);
      const float vs = h.vv(i, j - 1, level), vn = h.vv(i, j + 1, level);
      if (defined(uw, ue, vs, vn))
        h.ux(i, j, level) = (vn - vs) * 0.5f / dy_m + (ue - uw) * 0.5f / dx_m;
      if (defined(vw, ve, us, un))
        h.vx(i, j, level) = (us - un) * 0.5f / dy_m + (ve - vw) * 0.5f / dx_m;
    }
  }
}

}  // namespace

void build_height_fields(const GridSizes& sizes, const AGridFields& fields,
                         const GridGeometry& geometry, HeightFields& out) {
  const int nx = sizes.nx, ny = sizes.ny, nz = sizes.nz;
  const FieldPairs pairs = field_pairs(fields, out);
  check_inputs(sizes, fields, pairs, geometry);
  const std::array<Field3*, kInterpolatedCount + 2> all = {
      pairs.target[0], pairs.target[1], pairs.target[2], pairs.target[3],
      pairs.target[4], pairs.target[5], pairs.target[6], pairs.target[7],
      pairs.target[8], pairs.target[9], &out.ux, &out.vx};
  for (Field3* f : all) f->resize_for_overwrite(nx, ny, kHeightLevelCount);
  // Rows are independent: each thread takes whole rows, sets every value of
  // the row undefined and then interpolates it, with its own search starts
  // (taken here, so that nothing is allocated on the threads).
  std::vector<std::vector<int>> search_starts(static_cast<std::size_t>(omp_get_max_threads()),
                                              std::vector<int>(static_cast<std::size_t>(nx)));
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= ny; ++j) {
    for (Field3* f : all)
      for (int level = 1; level <= kHeightLevelCount; ++level)
        std::fill_n(f->level(level).data() + static_cast<std::size_t>(j - 1) * nx, nx,
                    kUndefinedValue);
    // With one layer no pair of mid-layers brackets anything.
    if (nz >= 2)
      interpolate_row(j, nx, nz, fields.gh, pairs,
                      search_starts[static_cast<std::size_t>(omp_get_thread_num())]);
  }
#pragma omp parallel for schedule(static)
  for (int level = 1; level <= kHeightLevelCount; ++level)
    differentiate_level(level, nx, ny, geometry, out);
}

void release_height_fields(HeightFields& fields) { fields = HeightFields{}; }

}  // namespace tevanor
