/*
 * Fills the height fields of one frame. It first checks that gh and the ten source fields have the
 * A-grid's shape and that the geometry holds one row spacing per row. It then hands the ten source
 * and target pairs to the vertical interpolation, which sizes each target through a callback just
 * before filling it. Last, ux and vx are sized and each of the 39 levels is differentiated from
 * the interpolated uu and vv. The pairs in field_pairs and the names in check_inputs follow the
 * same member order, which is also the 1-based numbering passed to before_field.
 */
#include "height_fields.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

#include "behind_frame.hpp"
#include "field_checks.hpp"
#include "stop.hpp"
#include "undefined_value.hpp"
#include "vertical_interp.hpp"

namespace tevanor {

namespace {

// The length of both pair arrays and of the name list in check_inputs, all three in the same
// member order.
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
  // row_dx_m(j) reads dx_m[j - 1] for rows 2 to ny - 1, so a shorter vector would be read past its
  // end.
  if (geometry.dx_m.size() != static_cast<std::size_t>(sizes.ny))
    refuse("the geometry has " + std::to_string(geometry.dx_m.size()) + " row spacings for " +
           std::to_string(sizes.ny) + " rows");
}

// A value at or above kUndefinedValue counts as undefined, and so does a NaN, since it compares
// false.
bool defined(float a, float b, float c, float d) {
  return a < kUndefinedValue && b < kUndefinedValue && c < kUndefinedValue &&
         d < kUndefinedValue;
}

// The undefined value along row j of a level of ux and vx.
void undefine_row(int j, int level, HeightFields& h) {
  const std::span<float> ux = h.ux.level(level), vx = h.vx.level(level);
  const auto nx = static_cast<std::size_t>(h.ux.nx());
  // The offset of row j within the level, x fastest: with nx = 4, row 3 starts at value 8.
  const std::size_t first = static_cast<std::size_t>(j - 1) * nx;
  std::fill_n(ux.begin() + static_cast<std::ptrdiff_t>(first), nx, kUndefinedValue);
  std::fill_n(vx.begin() + static_cast<std::ptrdiff_t>(first), nx, kUndefinedValue);
}

// Centred differences of the level's winds on the interior points; the
// outer rows and columns, and every point one of whose four neighbours is
// undefined, get the undefined value. The point's own value plays no part.
// Every point of the level is written.
void differentiate_level(int level, int nx, int ny, const GridGeometry& geometry,
                         HeightFields& h) {
  if (nx < 1 || ny < 1) return;
  const float dy_m = geometry.dy_m;
  undefine_row(1, level, h);
  for (int j = 2; j <= ny - 1; ++j) {
    const float dx_m = geometry.row_dx_m(j);
    h.ux(1, j, level) = h.vx(1, j, level) = kUndefinedValue;
    for (int i = 2; i <= nx - 1; ++i) {
      const float uw = h.uu(i - 1, j, level), ue = h.uu(i + 1, j, level);
      const float us = h.uu(i, j - 1, level), un = h.uu(i, j + 1, level);
      const float vw = h.vv(i - 1, j, level), ve = h.vv(i + 1, j, level);
      const float vs = h.vv(i, j - 1, level), vn = h.vv(i, j + 1, level);
      // ux, the divergence, reads the west and east u and the south and north v; vx, dv/dx -
      // du/dy, reads the other four neighbours.
      h.ux(i, j, level) = defined(uw, ue, vs, vn)
                              ? (vn - vs) * 0.5f / dy_m + (ue - uw) * 0.5f / dx_m
                              : kUndefinedValue;
      h.vx(i, j, level) = defined(vw, ve, us, un)
                              ? (us - un) * 0.5f / dy_m + (ve - vw) * 0.5f / dx_m
                              : kUndefinedValue;
    }
    // With nx = 3 and ny = 3 only point (2, 2) is computed; with nx = 1, column 1 has already been
    // set undefined above.
    if (nx > 1) h.ux(nx, j, level) = h.vx(nx, j, level) = kUndefinedValue;
  }
  if (ny > 1) undefine_row(ny, level, h);
}

}  // namespace

void build_height_fields(const GridSizes& sizes, const AGridFields& fields,
                         const GridGeometry& geometry, HeightFields& out,
                         const HeightFieldStart& before_field) {
  const int nx = sizes.nx, ny = sizes.ny, nz = sizes.nz;
  const FieldPairs pairs = field_pairs(fields, out);
  check_inputs(sizes, fields, pairs, geometry);
  interpolate_in_height_in_turn(
      nx, ny, nz, fields.gh, kHeightLevels, pairs.source, pairs.target,
      [&](std::size_t index) {
        // before_field runs before the target takes its memory, with the field's 1-based number in
        // member order.
        if (before_field) before_field(static_cast<int>(index) + 1);
        pairs.target[index]->resize_for_overwrite(nx, ny, kHeightLevelCount);
      });
  // Made after the interpolation has handed back its brackets, whose memory
  // they then take.
  out.ux.resize_for_overwrite(nx, ny, kHeightLevelCount);
  out.vx.resize_for_overwrite(nx, ny, kHeightLevelCount);
  // Each call writes only its own level of ux and vx and reads the finished uu and vv.
  run_frame_items(kHeightLevelCount, 1, [&](std::size_t level, int) {
    differentiate_level(static_cast<int>(level) + 1, nx, ny, geometry, out);
  });
}

}  // namespace tevanor
