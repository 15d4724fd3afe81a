/*
 * Tests the height-level product writer from end to end. write_frames builds one HeightFrame per
 * frame, whose values encode field, point, level and frame, passes it through an optional Adjust
 * hook, and writes it into shared files. The tests then read back both GrADS descriptors line by
 * line and decode the sequential data file. Each record is compared with the pattern: A-grid
 * output is kept as it is, and 3x refined output is clamped per field. Last, GrADS and CDO read
 * the files, which checks that the descriptors address the records correctly.
 */
#include "height_level_product.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "expected_descriptor_lines.hpp"
#include "grads_reader.hpp"
#include "height_test_lines.hpp"
#include "interp_kernels.hpp"
#include "nc_value.hpp"
#include "product_checks.hpp"
#include "sigma_product_fixture.hpp"

using namespace tevanor;
using test::concat;
using test::expect_grads_values;
using test::nc_value;
using test::kNx;
using test::kNy;
using test::kUndef;
using test::level_value;
using test::stack_value;

namespace {

constexpr int kLevels = kHeightLevelCount;
// Each frame holds the 22 surface-stack records, then one record per level for each of the ten
// written height fields, in field-major order; ux and vx are not among them.
constexpr int kPerFrame = 22 + 10 * kLevels;

// Height field numbers in record order.
enum { kUU = 1, kVV, kWW, kTT, kTD, kQT, kPP, kQQ, kCW, kRH };

// The ten height fields in the order their records are written; ux and vx are left out, so they
// never reach the data file.
std::vector<Field3*> written(HeightFields& h) {
  return {&h.uu, &h.vv, &h.ww, &h.tt, &h.td, &h.qt, &h.pp, &h.qq, &h.cw, &h.rh};
}

// The fixture's A-grid frame and height fields whose values name field,
// point, level and frame (td below tt, so the dew-point clamp keeps it).
struct HeightFrame {
  test::LevelFrame grid;
  HeightFields heights;
  HeightFrame(bool refine, int frame) : grid(refine, frame) {
    test::fill_level_fields(written(heights), kLevels, [frame](int n, int i, int j, int k) {
      return value(n, i, j, k, frame);
    });
    // ux and vx are only sized and set to constants, outside the written pattern.
    heights.ux.resize(kNx, kNy, kLevels, -1.0f);
    heights.vx.resize(kNx, kNy, kLevels, -2.0f);
  }
  // Gives the expected content of any written height record, so the tests compare decoded records
  // against this function rather than against the stored fields.
  static float value(int field, int i, int j, int k, int frame) {
    // td (5) would exceed tt (4) with the fixture's numbering: swap them.
    if (field == kTD) return level_value(kTT, i, j, k, frame);
    if (field == kTT) return level_value(kTD, i, j, k, frame);
    return level_value(field, i, j, k, frame);
  }
};

using Adjust = std::function<void(HeightFrame&)>;

// Writes frames 0 to frames - 1 into one set of files. adjust runs after the pattern is filled and
// before writing, so it can plant edge cases or change settings. The first frame writes to the
// files as the ProductFiles constructor leaves them; each later frame calls open() first.
void write_frames(const test::TempDir& dir, bool refine, int frames, const Adjust& adjust = {}) {
  test::ProductFiles files(dir, "height_lev.dat", "height_rot.ctl", "height_std.ctl");
  for (int frame = 0; frame < frames; ++frame) {
    HeightFrame f(refine, frame);
    if (adjust) adjust(f);
    if (frame > 0) files.open();
    write_height_level_product(f.grid.config, f.grid.sizes, f.grid.domain, f.grid.fields,
                               f.grid.geometry, f.heights, files.files());
  }
}

// 1-based record number of a field at level k within a frame. For example, with 39 levels, tt (4)
// at level 2 is 22 + 3 * 39 + 2 = 141.
int level_record(int field, int k) { return 22 + (field - 1) * kLevels + k; }


// The rotated surface stack with accumulated precipitation.
const std::vector<std::string>& kStack = tevanor::test::kRotatedSurfaceStackLines;

// One descriptor line per written height field, each declaring 39 levels, in record order.
const std::vector<std::string> kLevelLines = {
    " uu       39   0    rotated x-wind (m/s)              ",
    " vv       39   0    rotated y-wind (m/s)              ",
    " ww       39   0    vertical  wind (m/s)              ",
    " tt       39   0    air temperature (K)               ",
    " td       39   0    dewpoint temperature (K)          ",
    " qt       39   0    equiv. pot. temperature (K)       ",
    " pp       39   0    air  pressure  (mb)               ",
    " qq       39   0    specific humidity (kg/kg)         ",
    " cw       39   0    total condensate  (kg/kg)         ",
    " rh       39   0    relative humidity (%)             ",
};

// Builds the expected refined record of an unclamped field: refine_grid3x maps the kNx x kNy level
// onto 3 * kNx - 2 by 3 * kNy - 2 points, with kUndef passed as the undefined value.
std::vector<float> refined_level(const Field3& field, int k) {
  std::vector<float> out((3 * kNx - 2) * (3 * kNy - 2));
  refine_grid3x(field.level(k), out, kUndef, 3 * kNx - 2, 3 * kNy - 2, kNx, kNy, 1);
  return out;
}

}  // namespace

// The 7 x 5 A-grid gives 56 rotated lines: 21 header lines, VARS, 32 variables (22 stack lines and
// 10 height lines), ENDVARS and a blank.
TEST(HeightLevelProduct, BothDescriptorsWholeOnTheAGrid) {
  test::TempDir dir;
  write_frames(dir, false, 1);
  const auto levels = test::height_level_list();
  const std::vector<std::string> z_and_t_rot = concat(
      {{" ZDEF     39   LEVELS"}, levels, {" TDEF      3   LINEAR   00:00Z01JAN0001  1yr", test::kBlankLine}});
  const auto rotated = concat({{test::kBlankLine,
                                " DSET    height_lev.dat                               ",
                                " TITLE   Height-level data on rotated latlon grid     ",
                                test::kOptionsLine, test::kUndefLine, test::kBlankLine,
                                " XDEF      7   LINEAR   -1.50000    0.50000",
                                " YDEF      5   LINEAR   -0.80000    0.40000"},
                               z_and_t_rot,
                               {" VARS 32"},
                               kStack,
                               kLevelLines,
                               {test::kEndvarsLine, test::kBlankLine}});
  EXPECT_EQ(test::file_lines(dir / "height_rot.ctl"), rotated);
  EXPECT_EQ(rotated.size(), 56u);

  auto standard_stack = kStack;
  standard_stack[10] = " ps        0   0    surface air   pressure (mb)       ";
  standard_stack[20] = " u10       0   0    10m zonal wind comp (m/s)         ";
  standard_stack[21] = " v10       0   0    10m meridional wind (m/s)         ";
  // 7 columns; 7 * 0.8 = 5.6 rounds to 6, made odd: 7 rows from 20 - 3 * 0.4.
  const auto standard = concat({{test::kBlankLine,
                                 " DSET    height_lev.dat                               ",
                                 " TITLE   Height-level data on standard latlon grid    ",
                                 test::kOptionsLine, test::kUndefLine, test::kBlankLine,
                                 " PDEF      7     5     ETA.U  -60.00000   20.00000    0.50000    0.40000",
                                 " XDEF      7   LINEAR  -61.50000    0.50000",
                                 " YDEF      7   LINEAR   18.80000    0.40000"},
                                z_and_t_rot,
                                {" VECTORPAIRS   u10,v10  uu,vv                         ", " VARS 32"},
                                standard_stack,
                                kLevelLines,
                                {test::kEndvarsLine, test::kBlankLine}});
  EXPECT_EQ(test::file_lines(dir / "height_std.ctl"), standard);
  EXPECT_EQ(standard.size(), 58u);
}

TEST(HeightLevelProduct, RefinedGridDescriptorsAndPrecipitationRate) {
  test::TempDir dir;
  write_frames(dir, true, 1, [](HeightFrame& f) {
    f.grid.config.settings.accumulate_precip = 0;
    f.grid.config.switches.accumulate_precip = false;
  });
  const auto rotated = test::file_lines(dir / "height_rot.ctl");
  const auto standard = test::file_lines(dir / "height_std.ctl");
  ASSERT_EQ(rotated.size(), 56u);
  ASSERT_EQ(standard.size(), 58u);
  // 19 x 13 points at 0.5 * 0.33333334 and 0.4 * 0.33333334.
  EXPECT_EQ(rotated[6], " XDEF     19   LINEAR   -1.50000    0.16667");
  EXPECT_EQ(rotated[7], " YDEF     13   LINEAR   -0.80000    0.13333");
  EXPECT_EQ(rotated[29], " prc       0   0    precipitation rate (mm/hr)        ");
  // 19 * 0.8 = 15.2 gives 15 rows, from 20 - 7 * 0.13333334.
  EXPECT_EQ(standard[6], " PDEF     19    13     ETA.U  -60.00000   20.00000    0.16667    0.13333");
  EXPECT_EQ(standard[7], " XDEF     19   LINEAR  -61.50000    0.16667");
  EXPECT_EQ(standard[8], " YDEF     15   LINEAR   19.06667    0.13333");
  EXPECT_EQ(standard[31], " prc       0   0    precipitation rate (mm/hr)        ");
}

TEST(HeightLevelProduct, AGridRecordsOfTwoFramesAreWrittenUnchanged) {
  test::TempDir dir;
  write_frames(dir, false, 2, [](HeightFrame& f) {
    f.heights.cw(2, 2, 1) = -0.5f;   // not clamped on the A-grid
    f.heights.rh(3, 3, 2) = kUndef;  // below the terrain
  });
  const auto decoded = test::decode_records(dir / "height_lev.dat");
  ASSERT_EQ(decoded.error, "");
  ASSERT_EQ(decoded.records.size(), 2u * kPerFrame);
  for (int frame = 0; frame < 2; ++frame) {
    for (int r = 1; r <= kPerFrame; ++r) {
      const auto& record = decoded.records[frame * kPerFrame + r - 1];
      ASSERT_EQ(record.size(), static_cast<std::size_t>(kNx * kNy));
      for (int j = 1; j <= kNy; ++j) {
        for (int i = 1; i <= kNx; ++i) {
          // Records 1 to 22 are the stack. From r = 23 on, each run of kLevels records is one
          // field, starting at field 1 level 1; for example, r = 23 + kLevels is vv at level 1.
          float expected = r <= 22 ? stack_value(r, i, j, frame)
                                   : HeightFrame::value((r - 23) / kLevels + 1, i, j,
                                                        (r - 23) % kLevels + 1, frame);
          // Only the two planted points differ from the pattern, so the A-grid path applies no
          // clamp and keeps kUndef as stored.
          if (r == level_record(kCW, 1) && i == 2 && j == 2) expected = -0.5f;
          if (r == level_record(kRH, 2) && i == 3 && j == 3) expected = kUndef;
          ASSERT_EQ(record[(j - 1) * kNx + i - 1], expected) << "frame " << frame << " record " << r;
        }
      }
    }
  }
}

TEST(HeightLevelProduct, RefinedRecordsApplyTheClampsOfTheirFields) {
  test::TempDir dir;
  // A planted A-grid point (i, j) lands on refined point (3i - 2, 3j - 2). For example, cw at (2,
  // 2) is checked at (4, 4), and td at (6, 2) at (16, 4).
  auto adjust = [](HeightFrame& f) {
    f.heights.cw(2, 2, 1) = -0.5f;     // clamped to 0
    f.heights.qq(5, 4, 3) = -0.25f;    // clamped to 0
    f.heights.pp(2, 2, 1) = -7.0f;     // not clamped
    f.heights.rh(4, 3, 2) = kUndef;    // stays undefined
    f.heights.rh(1, 1, 1) = 140.0f;    // capped at 100
    f.heights.td(6, 2, 4) = 1.0e6f;    // held to tt
  };
  // A separate frame with the same adjustment supplies the expected values, because write_frames
  // builds and discards its own frames.
  HeightFrame source(true, 0);
  adjust(source);
  write_frames(dir, true, 1, adjust);
  const auto decoded = test::decode_records(dir / "height_lev.dat");
  ASSERT_EQ(decoded.error, "");
  ASSERT_EQ(decoded.records.size(), static_cast<std::size_t>(kPerFrame));
  const int nx3 = 3 * kNx - 2, ny3 = 3 * kNy - 2;
  for (const auto& record : decoded.records) ASSERT_EQ(record.size(), static_cast<std::size_t>(nx3 * ny3));
  auto at = [&](int record, int p, int q) { return decoded.records[record - 1][(q - 1) * nx3 + p - 1]; };

  EXPECT_EQ(at(level_record(kCW, 1), 4, 4), 0.0f);
  EXPECT_EQ(at(level_record(kQQ, 3), 13, 10), 0.0f);
  EXPECT_EQ(at(level_record(kPP, 1), 4, 4), -7.0f);
  EXPECT_EQ(at(level_record(kRH, 2), 10, 7), kUndef);
  EXPECT_EQ(at(level_record(kRH, 1), 1, 1), 100.0f);
  // The planted 1.0e6 in td comes out equal to tt at that point.
  EXPECT_EQ(at(level_record(kTD, 4), 16, 4), source.heights.tt(6, 2, 4));
  // Old A-grid points keep their values; the unclamped fields are refined as they are.
  EXPECT_EQ(at(level_record(kUU, 39), 7, 10), source.heights.uu(3, 4, 39));
  // pp and ww must match plain refinement exactly, so no clamp touches them, not even the negative
  // pp point.
  EXPECT_EQ(decoded.records[level_record(kPP, 1) - 1], refined_level(source.heights.pp, 1));
  EXPECT_EQ(decoded.records[level_record(kWW, 20) - 1], refined_level(source.heights.ww, 20));
  // Across every level and refined point the clamps hold: cw is never negative, td is never above
  // tt, and rh is either undefined or at most 100.
  for (int k = 1; k <= kLevels; ++k)
    for (std::size_t n = 0; n < static_cast<std::size_t>(nx3 * ny3); ++n) {
      ASSERT_GE(decoded.records[level_record(kCW, k) - 1][n], 0.0f);
      ASSERT_LE(decoded.records[level_record(kTD, k) - 1][n],
                decoded.records[level_record(kTT, k) - 1][n]);
      const float rh = decoded.records[level_record(kRH, k) - 1][n];
      ASSERT_TRUE(rh == kUndef || rh <= 100.0f);
    }
}

TEST(HeightLevelProduct, GradsReadsBothDescriptors) {
  test::TempDir dir;
  // ps is stack record 11. GrADS times are 1-based, so time 2 reads pattern frame 1. 9750 m is
  // entry 28 of the height list, and the query for xx at time 3 expects no value.
  write_frames(dir, false, 2);
  // The last record of the file is rh at 20000 m of frame 2; a third frame
  // does not exist.
  expect_grads_values(dir, "height_rot.ctl",
                      {{"ps", 3, 4, 1, 2},
                       test::GradsQuery::at_level("tt", 2, 5, 35.0, 1),
                       test::GradsQuery::at_level("pp", 7, 1, 9750.0, 2),
                       {"rh", 7, 5, kLevels, 2},
                       {"xx", 1, 1, 1, 3}},
                      {stack_value(11, 3, 4, 1), HeightFrame::value(kTT, 2, 5, 1, 0),
                       HeightFrame::value(kPP, 7, 1, 28, 1), HeightFrame::value(kRH, 7, 5, kLevels, 1),
                       std::nullopt});
  // The centre of the 7 x 7 standard grid is the A-grid's centre.
  expect_grads_values(dir, "height_std.ctl", {{"ps", 4, 4, 1, 1}, {"qq", 4, 4, 12, 2}},
                      {stack_value(11, 4, 3, 0), HeightFrame::value(kQQ, 4, 3, 12, 1)});
}

TEST(HeightLevelProduct, CdoImportsTheRotatedDescriptor) {
  test::TempDir dir;
  // CDO reads as many times as TDEF declares.
  write_frames(dir, false, 2, [](HeightFrame& f) { f.grid.config.settings.tdef_count = 2; });
  const auto result = test::cdo_import(dir.path(), "height_rot.ctl", "height.nc");
  ASSERT_EQ(result.exit_status, 0) << test::describe(result);
  const auto nc = dir / "height.nc";
  // nc_value indexes are 0-based as time, [level,] row, column: {1, 3, 2} is frame 1, row 4,
  // column 3, and {0, 38, 4, 1} is frame 0, level 39, row 5, column 2.
  EXPECT_EQ(nc_value(nc, "ps", {1, 3, 2}), stack_value(11, 3, 4, 1));
  EXPECT_EQ(nc_value(nc, "td", {0, 38, 4, 1}), HeightFrame::value(kTD, 2, 5, kLevels, 0));
  EXPECT_EQ(nc_value(nc, "rh", {1, 38, 4, 6}), HeightFrame::value(kRH, 7, 5, kLevels, 1));
}
