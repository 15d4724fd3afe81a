#include "pressure_levels.hpp"

#include <cstddef>

#include "field_checks.hpp"
#include "undefined_value.hpp"
#include "vertical_interp.hpp"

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

}  // namespace

void interpolate_to_pressure_levels(const GridSizes& sizes, const AGridFields& fields,
                                    PressureLevelFields& out) {
  const int nx = sizes.nx, ny = sizes.ny, nz = sizes.nz;
  const FieldPairs pairs = field_pairs(fields, out);
  check_source_shapes(sizes, fields, pairs);
  for (Field3* f : pairs.target) f->resize(nx, ny, kPressureLevelCount, kUndefinedValue);
  interpolate_in_pressure(nx, ny, nz, fields.pp, kPressureLevels, pairs.source, pairs.target);
}

}  // namespace tevanor
