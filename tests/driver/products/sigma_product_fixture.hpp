// A small frame for the level-product tests: every member of the surface
// field stack and every level field filled with a value that names its
// field, point, level and frame, the files of a product in a temporary
// directory, and the settings a level product reads.
#pragma once

#include <string>
#include <vector>

#include "agrid_fields.hpp"
#include "field_set_fixture.hpp"
#include "grid_geometry.hpp"
#include "level_product.hpp"
#include "output_file.hpp"
#include "product_checks.hpp"
#include "run_program.hpp"
#include "run_settings.hpp"

namespace tevanor::test {

inline constexpr int kNx = 7, kNy = 5, kNz = 3;
inline constexpr float kUndef = 1.0e25f;

// Stack plane p (1..22): p * 100 + 10 j + i; level field f (1..11 in the
// sigma record order): f * 1000 + 100 k + 10 j + i; each plus 0.5 per frame.
inline float stack_value(int p, int i, int j, int frame) {
  return static_cast<float>(p * 100 + 10 * j + i) + 0.5f * static_cast<float>(frame);
}
inline float level_value(int f, int i, int j, int k, int frame) {
  return static_cast<float>(f * 1000 + 100 * k + 10 * j + i) + 0.5f * static_cast<float>(frame);
}

// Sizes every field kNx x kNy x nz and fills element (i, j, k) of the n-th
// field (1-based, in list order) with value(n, i, j, k).
template <class Value>
void fill_level_fields(const std::vector<Field3*>& fields, int nz, Value value) {
  int n = 1;
  for (Field3* f : fields) {
    f->resize(kNx, kNy, nz);
    for (int k = 1; k <= nz; ++k)
      for (int j = 1; j <= kNy; ++j)
        for (int i = 1; i <= kNx; ++i) (*f)(i, j, k) = value(n, i, j, k);
    ++n;
  }
}

struct LevelFrame {
  GridSizes sizes;
  DomainAttributes domain;
  RunConfig config;
  AGridFields fields;
  GridGeometry geometry;

  std::vector<Field2*> stack() { return testing::surface_stack_members(fields, geometry); }
  std::vector<Field3*> sigma_levels() {
    return {&fields.uu, &fields.vv, &fields.ww, &fields.tt, &fields.td, &fields.qt,
            &fields.gh, &fields.pp, &fields.qq, &fields.cw, &fields.rh};
  }

  explicit LevelFrame(bool refine, int frame = 0) {
    sizes.nx = kNx;
    sizes.ny = kNy;
    sizes.nz = kNz;
    domain.cen_lat = 20.0f;
    domain.cen_lon = -60.0f;
    domain.dx = 0.5f;
    domain.dy = 0.4f;
    config.settings.tdef_count = 3;
    config.settings.aspect_ratio = 0.8f;
    config.settings.accumulate_precip = 1;
    config.switches.accumulate_precip = true;
    config.switches.coarse_domain = true;
    config.switches.refine_levels = refine;
    for (Field2* f : stack()) f->resize(kNx, kNy);
    fill(frame);
  }

  void fill(int frame) {
    int p = 1;
    for (Field2* f : stack()) {
      for (int j = 1; j <= kNy; ++j)
        for (int i = 1; i <= kNx; ++i) (*f)(i, j) = stack_value(p, i, j, frame);
      ++p;
    }
    fill_level_fields(sigma_levels(), kNz, [frame](int n, int i, int j, int k) {
      return level_value(n, i, j, k, frame);
    });
  }
};

// The three files of a product in a directory, opened as the output file
// set opens them; open() again before every later frame.
struct ProductFiles {
  OutputFile data, rotated, standard;
  ProductFiles(const TempDir& dir, const std::string& data_name, const std::string& rot_name,
               const std::string& std_name)
      : data((dir / data_name).string(), FileKind::AppendedRecords),
        rotated((dir / rot_name).string(), FileKind::Descriptor),
        standard((dir / std_name).string(), FileKind::Descriptor) {
    open();
  }
  void open() {
    data.open();
    rotated.open();
    standard.open();
  }
  LevelProductFiles files() { return {data, rotated, standard}; }
};

}  // namespace tevanor::test
