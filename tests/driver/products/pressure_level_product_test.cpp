/*
 * Tests the pressure-level product writer. write_frames fills ten pressure-level fields with a
 * pattern whose values encode field, point, level and frame, lets an Adjust hook change them, and
 * writes each frame into shared files. A Released callback reports how many leading fields the
 * writer has freed so far. The tests compare both GrADS descriptors line by line, decode the
 * sequential records for A-grid and 3x refined output, and check the refined clamps and the
 * release order. They also read the files back with GrADS and CDO, and one test feeds real
 * interpolate_to_pressure_levels output through the writer.
 */
#include "pressure_level_product.hpp"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "expected_descriptor_lines.hpp"
#include "grads_reader.hpp"
#include "interp_kernels.hpp"
#include "product_checks.hpp"
#include "sigma_product_fixture.hpp"

using namespace tevanor;
using test::kNx;
using test::kNy;
using test::kUndef;
using test::concat;
using test::expect_grads_values;
using test::stack_value;

namespace {

// 54 blanks, the width of a blank descriptor line.
const std::string kBlank(54, ' ');
constexpr int kLevels = 39;
constexpr int kPerFrame = 22 + 10 * kLevels;  // 412

// Pressure-level field numbers, in record order.
enum { kUU = 1, kVV, kWW, kTT, kTD, kQT, kGH, kQQ, kCW, kRH };

// Field f (1..10) at level k: f * 10000 + 100 k + 10 j + i, plus 0.5 per frame.
float pressure_value(int f, int i, int j, int k, int frame) {
  // For example, tt (4) at i 3, j 2, level 7 of frame 1 is 40000 + 700 + 20 + 3 + 0.5 = 40723.5.
  return static_cast<float>(f * 10000 + 100 * k + 10 * j + i) + 0.5f * static_cast<float>(frame);
}

// The ten fields in record order; the release test indexes this list by the reported count.
std::vector<Field3*> members(PressureLevelFields& p) {
  return {&p.uu, &p.vv, &p.ww, &p.tt, &p.td, &p.qt, &p.gh, &p.qq, &p.cw, &p.rh};
}

PressureLevelFields pattern_levels(int frame) {
  PressureLevelFields p;
  test::fill_level_fields(members(p), kLevels, [frame](int f, int i, int j, int k) {
    return pressure_value(f, i, j, k, frame);
  });
  return p;
}

using Adjust = std::function<void(test::LevelFrame&, PressureLevelFields&, int frame)>;

using Released = std::function<void(PressureLevelFields&, int count)>;

// tdef_count sets the TDEF count the descriptors declare, apart from how many frames are written.
// The released callback, when given, receives the writer's count together with the frame's own
// fields. Each frame after the first calls open() on the files first.
void write_frames(const test::TempDir& dir, bool refine, int frames, int tdef_count,
                  const Adjust& adjust = {}, const Released& released = {}) {
  test::ProductFiles files(dir, "press_lev.dat", "press_rot.ctl", "press_std.ctl");
  for (int frame = 0; frame < frames; ++frame) {
    test::LevelFrame f(refine, frame);
    f.config.settings.tdef_count = tdef_count;
    PressureLevelFields levels = pattern_levels(frame);
    if (adjust) adjust(f, levels, frame);
    if (frame > 0) files.open();
    write_pressure_level_product(f.config, f.sizes, f.domain, f.fields, f.geometry, levels,
                                 files.files(), [&](int count) {
                                   if (released) released(levels, count);
                                 });
  }
}

// The rotated stack of this product words the 10 m winds its own way.
std::vector<std::string> rotated_stack() {
  auto lines = test::kRotatedSurfaceStackLines;
  lines[20] = " u10       0   0    10m rotated x-wind (m/s)          ";
  lines[21] = " v10       0   0    10m rotated y-wind (m/s)          ";
  return lines;
}

const std::vector<std::string> kRotatedLevels = {
    " uu       39   0    rotated x-wind (m/s)              ",
    " vv       39   0    rotated y-wind (m/s)              ",
    " ww       39   0    vertical  wind (m/s)              ",
    " tt       39   0    air temperature (K)               ",
    " td       39   0    dewpoint temperature (K)          ",
    " qt       39   0    equiv. pot. temperature (K)       ",
    " gh       39   0    geopotential height (m)           ",
    " qq       39   0    specific humidity (kg/kg)         ",
    " cw       39   0    total condensate  (kg/kg)         ",
    " rh       39   0    relative humidity (%)             ",
};

// Returns the 1-based index of pressure p in kPressureLevels, using an exact float comparison, or
// 0 when p is not in the table.
int level_of(float p) {
  for (int l = 1; l <= kLevels; ++l)
    if (kPressureLevels[l - 1] == p) return l;
  return 0;
}

}  // namespace

TEST(PressureLevelProduct, DescriptorsOfTheAGridLineByLine) {
  test::TempDir dir;
  // TDEF declares 3 times although only one frame is written.
  write_frames(dir, false, 1, 3);
  const std::vector<std::string> head = {
      kBlank,
      " DSET    press_lev.dat                                ",
      " TITLE   Pressure-level data on rotated latlon grid   ",
      " OPTIONS sequential big_endian                        ",
      " UNDEF   0.10E+26",
      kBlank,
  };
  const std::vector<std::string> tdef = {" TDEF      3   LINEAR   00:00Z01JAN0001  1yr", kBlank};
  const std::vector<std::string> end = {" ENDVARS                                              ", kBlank};
  const auto rotated = concat({head,
                               {" XDEF      7   LINEAR   -1.50000    0.50000",
                                " YDEF      5   LINEAR   -0.80000    0.40000"},
                               test::kPressureLevelListLines, tdef, {" VARS 32"},
                               rotated_stack(), kRotatedLevels, end});
  const auto rotated_file = test::file_lines(dir / "press_rot.ctl");
  EXPECT_EQ(rotated_file.size(), 56u);
  EXPECT_EQ(rotated_file, rotated);

  // The standard file gets a new title, renames ps and the 10 m winds, calls uu and vv zonal and
  // meridional, and adds PDEF and VECTORPAIRS, which makes 58 lines.
  auto standard_head = head;
  standard_head[2] = " TITLE   Pressure-level data on standard latlon grid  ";
  auto standard_stack = rotated_stack();
  standard_stack[10] = " ps        0   0    surface air   pressure (mb)       ";
  standard_stack[20] = " u10       0   0    10m zonal wind comp (m/s)         ";
  standard_stack[21] = " v10       0   0    10m meridional wind (m/s)         ";
  auto standard_levels = kRotatedLevels;
  standard_levels[0] = " uu       39   0    zonal wind comp (m/s)             ";
  standard_levels[1] = " vv       39   0    meridional wind (m/s)             ";
  const auto standard = concat({standard_head,
                                {" PDEF      7     5     ETA.U  -60.00000   20.00000    0.50000    0.40000",
                                 " XDEF      7   LINEAR  -61.50000    0.50000",
                                 " YDEF      7   LINEAR   18.80000    0.40000"},
                                test::kPressureLevelListLines, tdef,
                                {" VECTORPAIRS   u10,v10  uu,vv                         ", " VARS 32"},
                                standard_stack, standard_levels, end});
  const auto standard_file = test::file_lines(dir / "press_std.ctl");
  EXPECT_EQ(standard_file.size(), 58u);
  EXPECT_EQ(standard_file, standard);
}

TEST(PressureLevelProduct, AGridRecordsOfTwoFrames) {
  test::TempDir dir;
  write_frames(dir, false, 2, 2);
  const auto decoded = test::decode_records(dir / "press_lev.dat");
  ASSERT_EQ(decoded.error, "");
  ASSERT_EQ(decoded.records.size(), 2u * kPerFrame);
  for (int frame = 0; frame < 2; ++frame) {
    for (int r = 1; r <= kPerFrame; ++r) {
      const auto& record = decoded.records[frame * kPerFrame + r - 1];
      ASSERT_EQ(record.size(), static_cast<std::size_t>(kNx * kNy));
      for (int j = 1; j <= kNy; ++j)
        for (int i = 1; i <= kNx; ++i)
          ASSERT_EQ(record[(j - 1) * kNx + i - 1],
                    r <= 22 ? stack_value(r, i, j, frame)
                            : pressure_value((r - 23) / kLevels + 1, i, j, (r - 23) % kLevels + 1, frame))
              << "frame " << frame << " record " << r;
    }
  }
}

TEST(PressureLevelProduct, RefinedRecordsAreClampedAndKeepTheUndefinedValue) {
  test::TempDir dir;
  // Only level 1 is altered; every other level keeps the pattern.
  write_frames(dir, true, 1, 1, [](test::LevelFrame&, PressureLevelFields& p, int) {
    for (int j = 1; j <= kNy; ++j)
      for (int i = 1; i <= kNx; ++i) {
        p.rh(i, j, 1) = i == 4 && j == 3 ? kUndef : 60.0f + 10.0f * i;  // up to 130
        p.tt(i, j, 1) = i == 2 ? kUndef : 290.0f + i;
        p.td(i, j, 1) = i == 2 ? kUndef : 289.0f + 2.0f * i;          // above tt from i = 2
        p.qq(i, j, 1) = 0.001f * (j - 2);                              // negative in row 1
      }
  });
  const auto decoded = test::decode_records(dir / "press_lev.dat");
  ASSERT_EQ(decoded.error, "");
  ASSERT_EQ(decoded.records.size(), static_cast<std::size_t>(kPerFrame));
  // The 7 x 5 A-grid refines to 19 x 13 points.
  const std::size_t points = (3 * kNx - 2) * (3 * kNy - 2);
  for (const auto& record : decoded.records) ASSERT_EQ(record.size(), points);
  // Returns the refined record of a field at level k, indexed 0-based past the 22 stack records,
  // with 39 records per field.
  auto level = [&](int field, int k) { return decoded.records[22 + (field - 1) * kLevels + k - 1]; };
  const auto rh = level(kRH, 1), tt = level(kTT, 1), td = level(kTD, 1), qq = level(kQQ, 1);
  const int nx3 = 3 * kNx - 2;
  // A-grid (4, 3) lands on refined column 3 * 4 - 2 = 10, row 3 * 3 - 2 = 7.
  EXPECT_EQ(rh[(7 - 1) * nx3 + 10 - 1], kUndef);  // A-grid (4, 3) below the ground
  int undefined = 0;
  for (std::size_t n = 0; n < points; ++n) {
    if (rh[n] == kUndef) {
      ++undefined;
    } else {
      EXPECT_LE(rh[n], 100.0f);
    }
    // td and tt share their undefined points, and wherever both are defined td is at most tt.
    EXPECT_EQ(td[n] == kUndef, tt[n] == kUndef);
    EXPECT_LE(td[n], tt[n]);
    EXPECT_GE(qq[n], 0.0f);
  }
  // The test expects the single undefined A-grid rh point to leave more than one refined point
  // undefined.
  EXPECT_GT(undefined, 1);
}

// Each field is released once its records are written, in record order;
// the temperature only with the dew point, whose refined records it clamps.
TEST(PressureLevelProduct, FieldsAreReleasedInRecordOrderOnceWritten) {
  // Both paths run, because the refined path clamps td against tt, which ties the moment tt may be
  // freed to td.
  for (const bool refine : {false, true}) {
    test::TempDir dir;
    std::vector<int> counts;
    write_frames(dir, refine, 1, 1, {}, [&](PressureLevelFields& p, int count) {
      counts.push_back(count);
      const std::vector<Field3*> fields = members(p);
      // A field has size 0 exactly when it is among the first count members.
      for (int n = 0; n < kRH; ++n)
        EXPECT_EQ(fields[static_cast<std::size_t>(n)]->size() == 0, n < count)
            << "refine " << refine << " count " << count << " field " << n + 1;
    });
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), kRH) << refine;
    for (std::size_t n = 1; n < counts.size(); ++n) EXPECT_GT(counts[n], counts[n - 1]);
    // The count never stops at 4 (tt): tt is freed only together with td, so the count steps from
    // below 4 straight to 5 or more.
    EXPECT_EQ(std::count(counts.begin(), counts.end(), kTT), 0) << refine;
  }
}

TEST(PressureLevelProduct, GradsFindsEveryLevelOfTheTable) {
  test::TempDir dir;
  write_frames(dir, false, 2, 3);
  using Q = test::GradsQuery;
  // Level k of the table holds 100 k in the pattern: 55 hPa is level 39.
  expect_grads_values(dir, "press_rot.ctl",
                      {Q::at_level("tt", 3, 2, 1000, 1), Q::at_level("tt", 3, 2, 850, 1),
                       Q::at_level("uu", 5, 4, 500, 2), Q::at_level("rh", 7, 5, 75, 2),
                       Q::at_level("rh", 7, 5, 55, 2), Q("ps", 2, 3, 1, 2), Q("xx", 1, 1, 1, 3)},
                      {pressure_value(kTT, 3, 2, 1, 0), pressure_value(kTT, 3, 2, 7, 0),
                       pressure_value(kUU, 5, 4, 21, 1), pressure_value(kRH, 7, 5, 38, 1),
                       pressure_value(kRH, 7, 5, 39, 1), stack_value(11, 2, 3, 1), std::nullopt});
  // Standard point (4, 4) is A-grid point (4, 3), and 500 hPa is table level 21.
  expect_grads_values(dir, "press_std.ctl", {Q::at_level("tt", 4, 4, 500, 2)},
                      {pressure_value(kTT, 4, 3, 21, 1)});
}

TEST(PressureLevelProduct, GradsReadsInterpolatedTemperatureAt850And500) {
  for (bool refine : {false, true}) {
    test::TempDir dir;
    test::ProductFiles files(dir, "press_lev.dat", "press_rot.ctl", "press_std.ctl");
    // Four layers from the surface (1005 + i hPa) to 110 hPa; temperature
    // falling with height and varying across the grid.
    test::LevelFrame f(refine);
    f.sizes.nz = 4;
    for (Field3* m : f.sigma_levels()) m->resize(kNx, kNy, 4);
    const float layer[4] = {0.0f, 300.0f, 600.0f, 895.0f};
    for (int k = 1; k <= 4; ++k)
      for (int j = 1; j <= kNy; ++j)
        for (int i = 1; i <= kNx; ++i) {
          // pp runs from 1005 + i hPa at layer 1 through 705 + i and 405 + i to 110 + i at layer
          // 4, so 850 and 500 hPa lie inside the column at every point.
          f.fields.pp(i, j, k) = 1005.0f + i - layer[k - 1];
          f.fields.tt(i, j, k) = 300.0f - 20.0f * k + 0.5f * i + 0.25f * j;
        }
    PressureLevelFields levels;
    interpolate_to_pressure_levels(f.sizes, f.fields, levels);
    // Copied before writing, because the writer frees the fields as it goes, as the release test
    // shows.
    const PressureLevelFields kept = levels;
    write_pressure_level_product(f.config, f.sizes, f.domain, f.fields, f.geometry, levels,
                                 files.files());
    const int p850 = level_of(850), p500 = level_of(500);
    const int a = refine ? 3 : 1;  // target index of A-grid point i: a * (i - 1) + 1
    using Q = test::GradsQuery;
    // With a = 3 or 1, query (a * 1 + 1, a * 3 + 1) is A-grid (2, 4), (a * 5 + 1, 1) is (6, 1),
    // and (a * 6 + 1, a * 4 + 1) is (7, 5).
    expect_grads_values(dir, "press_rot.ctl",
                        {Q::at_level("tt", a * 1 + 1, a * 3 + 1, 850, 1),
                         Q::at_level("tt", a * 5 + 1, a * 0 + 1, 500, 1),
                         Q::at_level("tt", a * 6 + 1, a * 4 + 1, 850, 1)},
                        {kept.tt(2, 4, p850), kept.tt(6, 1, p500), kept.tt(7, 5, p850)});
  }
}

TEST(PressureLevelProduct, CdoImportsTheRotatedDescriptorWithItsLevels) {
  test::TempDir dir;
  write_frames(dir, false, 2, 2);
  const auto result = test::cdo_import(dir.path(), "press_rot.ctl", "press.nc");
  ASSERT_EQ(result.exit_status, 0) << test::describe(result);
  int nc = 0, lev = 0, tt = 0;
  ASSERT_EQ(nc_open((dir / "press.nc").c_str(), NC_NOWRITE, &nc), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(nc, "lev", &lev), NC_NOERR);
  std::vector<double> levels(kLevels);
  ASSERT_EQ(nc_get_var_double(nc, lev, levels.data()), NC_NOERR);
  // The lev coordinate CDO writes must carry the table pressures exactly and in the same order.
  for (int l = 0; l < kLevels; ++l) EXPECT_EQ(levels[l], kPressureLevels[l]);
  ASSERT_EQ(nc_inq_varid(nc, "tt", &tt), NC_NOERR);
  const std::size_t index[4] = {1, 38, 4, 6};  // frame 2, 55 hPa, row 5, column 7
  float value = 0.0f;
  ASSERT_EQ(nc_get_var1_float(nc, tt, index, &value), NC_NOERR);
  EXPECT_EQ(value, pressure_value(kTT, 7, 5, 39, 1));
  nc_close(nc);
}
