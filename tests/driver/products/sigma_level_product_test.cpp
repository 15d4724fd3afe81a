/*
 * Checks the sigma-level product against the fixture frame. write_frames drives
 * write_sigma_level_product over one or more frames, reopening the three product files between
 * frames. The tests then read back the rotated and standard descriptors line by line, decode the
 * sequential data records, or query values through GrADS and CDO. Each frame holds 22
 * surface-stack records followed by the 11 level fields at every level, so level_record finds a
 * field's record and the fixture's value formulas give the expected number at every point. Refined
 * runs keep each A-grid point at refined node (3i - 2, 3j - 2) and are checked against
 * refine_grid3x itself.
 */
#include "sigma_level_product.hpp"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <functional>
#include <limits>

#include "expected_descriptor_lines.hpp"
#include "grads_reader.hpp"
#include "interp_kernels.hpp"
#include "nc_value.hpp"
#include "product_checks.hpp"
#include "sigma_product_fixture.hpp"

using namespace tevanor;
using test::kNx;
using test::kNy;
using test::kNz;
using test::kUndef;
using test::level_value;
using test::nc_value;
using test::concat;
using test::expect_grads_values;
using test::stack_value;

namespace {

// Blank descriptor lines are expected as 54 spaces, not as empty lines.
const std::string kBlank(54, ' ');

// Level field numbers of the fixture, in record order.
enum { kUU = 1, kVV, kWW, kTT, kTD, kQT, kGH, kPP, kQQ, kCW, kRH };

// The three in each line is the level count kNz. The standard descriptor differs from these lines
// only in the uu and vv names.
const std::vector<std::string> kRotatedLevels = {
    " uu        3   0    rotated x-wind (m/s)              ",
    " vv        3   0    rotated y-wind (m/s)              ",
    " ww        3   0    vertical  wind (m/s)              ",
    " tt        3   0    air temperature (K)               ",
    " td        3   0    dewpoint temperature (K)          ",
    " qt        3   0    equiv. pot. temperature (K)       ",
    " gh        3   0    geopotential height (m)           ",
    " pp        3   0    air  pressure  (mb)               ",
    " qq        3   0    specific humidity (kg/kg)         ",
    " cw        3   0    total condensate  (kg/kg)         ",
    " rh        3   0    relative humidity (%)             ",
};

using Adjust = std::function<void(test::LevelFrame&, int frame)>;

// Writes `frames` frames of the product into dir, reopening the files
// before every later frame as the frame loop does.
void write_frames(const test::TempDir& dir, bool refine, int frames, int tdef_count,
                  const Adjust& adjust = {}) {
  // The constructor already opens the three files, which is why frame 0 skips the reopen below.
  test::ProductFiles files(dir, "sigma_lev.dat", "sigma_rot.ctl", "sigma_std.ctl");
  for (int frame = 0; frame < frames; ++frame) {
    test::LevelFrame f(refine, frame);
    // The TDEF count is set before adjust runs, so a spoiling lambda can override it, as the tdef
    // 0 case does.
    f.config.settings.tdef_count = tdef_count;
    if (adjust) adjust(f, frame);
    if (frame > 0) files.open();
    write_sigma_level_product(f.config, f.sizes, f.domain, f.fields, f.geometry, files.files());
  }
}

// Record number (1-based) of a level field's level within a frame.
int level_record(int field, int k) { return 22 + (field - 1) * kNz + k; }

// The refined plane of one level of an A-grid field, through the kernel.
std::vector<float> refined_level(const Field3& field, int k) {
  // The refined plane is 3nx - 2 by 3ny - 2, which is 19 x 13 for the 7 x 5 fixture, so every
  // A-grid point keeps a node and two new nodes fall between neighbours.
  std::vector<float> out((3 * kNx - 2) * (3 * kNy - 2));
  // The expected values come from the same kernel the product calls, with kUndef as the undefined
  // marker. The tests therefore check that levels pass through it, not the interpolation itself.
  refine_grid3x(field.level(k), out, kUndef, 3 * kNx - 2, 3 * kNy - 2, kNx, kNy, 1);
  return out;
}

}  // namespace

TEST(SigmaLevelProduct, DescriptorsOfTheAGridLineByLine) {
  test::TempDir dir;
  write_frames(dir, false, 1, 3);
  // UNDEF 0.10E+26 is kUndef, 1.0e25, in the descriptor's exponent form.
  const std::vector<std::string> head = {
      kBlank,
      " DSET    sigma_lev.dat                                ",
      " TITLE   Sigma-p-level data on rotated latlon grid    ",
      " OPTIONS sequential big_endian                        ",
      " UNDEF   0.10E+26",
      kBlank,
  };
  // ZDEF counts the kNz = 3 levels. TDEF carries the configured tdef_count of 3, not the single
  // frame actually written.
  const std::vector<std::string> axes_tail = {
      " ZDEF      3   LINEAR          1          1 ",
      " TDEF      3   LINEAR   00:00Z01JAN0001  1yr",
      kBlank,
  };
  const std::vector<std::string> end = {" ENDVARS                                              ", kBlank};
  // X starts at -1.5, three 0.5 steps west of the centre of 7 columns, and Y at -0.8, two 0.4
  // steps south of the centre of 5 rows. VARS 33 is 22 stack planes plus 11 level fields.
  const auto rotated = concat({head,
                               {" XDEF      7   LINEAR   -1.50000    0.50000",
                                " YDEF      5   LINEAR   -0.80000    0.40000"},
                               axes_tail,
                               {" VARS 33"},
                               test::kRotatedSurfaceStackLines,
                               kRotatedLevels,
                               end});
  EXPECT_EQ(test::file_lines(dir / "sigma_rot.ctl"), rotated);

  auto standard_head = head;
  standard_head[2] = " TITLE   Sigma-p-level data on standard latlon grid   ";
  auto standard_stack = test::kRotatedSurfaceStackLines;
  standard_stack[20] = " u10       0   0    10m zonal wind comp (m/s)         ";
  standard_stack[21] = " v10       0   0    10m meridional wind (m/s)         ";
  auto standard_levels = kRotatedLevels;
  standard_levels[0] = " uu        3   0    zonal wind comp (m/s)             ";
  standard_levels[1] = " vv        3   0    meridional wind (m/s)             ";
  // 7 columns; 7 * 0.8 = 5.6 rounds to 6, made odd: 7 rows.
  const auto standard = concat({standard_head,
                                {" PDEF      7     5     ETA.U  -60.00000   20.00000    0.50000    0.40000",
                                 " XDEF      7   LINEAR  -61.50000    0.50000",
                                 " YDEF      7   LINEAR   18.80000    0.40000"},
                                axes_tail,
                                {" VECTORPAIRS   u10,v10  uu,vv                         ", " VARS 33"},
                                standard_stack,
                                standard_levels,
                                end});
  // Standard X and Y start at -61.5 and 18.8, three steps of 0.5 and 0.4 from the centre (-60,
  // 20). VECTORPAIRS names the two wind pairs.
  EXPECT_EQ(test::file_lines(dir / "sigma_std.ctl"), standard);
}

TEST(SigmaLevelProduct, RefinedGridAxesAndPrecipitationRate) {
  test::TempDir dir;
  write_frames(dir, true, 1, 3, [](test::LevelFrame& f, int) {
    // With accumulation off, the precipitation stack line reads as a rate in mm/hr.
    f.config.settings.accumulate_precip = 0;
    f.config.switches.accumulate_precip = false;
  });
  const auto rotated = test::file_lines(dir / "sigma_rot.ctl");
  const auto standard = test::file_lines(dir / "sigma_std.ctl");
  // The 47 rotated lines are 6 header lines, 2 axes, ZDEF, TDEF and a blank, VARS, 22 stack lines,
  // 11 level lines and 2 closing lines. The standard file adds PDEF and VECTORPAIRS, hence 49
  // lines and indices shifted by 2.
  ASSERT_EQ(rotated.size(), 47u);
  ASSERT_EQ(standard.size(), 49u);
  // 19 x 13 points at 0.5 * 0.33333334 and 0.4 * 0.33333334.
  EXPECT_EQ(rotated[6], " XDEF     19   LINEAR   -1.50000    0.16667");
  EXPECT_EQ(rotated[7], " YDEF     13   LINEAR   -0.80000    0.13333");
  // Index 19 is the eighth stack line, after 12 header and axis lines.
  EXPECT_EQ(rotated[19], " prc       0   0    precipitation rate (mm/hr)        ");
  // 19 * 0.8 = 15.2 gives 15 rows, from 20 - 7 * 0.13333334.
  EXPECT_EQ(standard[6], " PDEF     19    13     ETA.U  -60.00000   20.00000    0.16667    0.13333");
  EXPECT_EQ(standard[7], " XDEF     19   LINEAR  -61.50000    0.16667");
  EXPECT_EQ(standard[8], " YDEF     15   LINEAR   19.06667    0.13333");
  EXPECT_EQ(standard[21], " prc       0   0    precipitation rate (mm/hr)        ");
}

TEST(SigmaLevelProduct, AGridRecordsOfTwoFramesAreWrittenUnchanged) {
  test::TempDir dir;
  // The adjust ignores the frame number, so qq at (2, 2, 1) is -0.5 in both frames. Unrefined
  // output must keep that negative value.
  write_frames(dir, false, 2, 2, [](test::LevelFrame& f, int) { f.fields.qq(2, 2, 1) = -0.5f; });
  const auto decoded = test::decode_records(dir / "sigma_lev.dat");
  ASSERT_EQ(decoded.error, "");
  // 55 records per frame: 22 stack planes, then 11 fields of kNz = 3 levels each.
  const int per_frame = 22 + 11 * kNz;
  ASSERT_EQ(decoded.records.size(), 2u * per_frame);
  for (int frame = 0; frame < 2; ++frame) {
    for (int r = 1; r <= per_frame; ++r) {
      const auto& record = decoded.records[frame * per_frame + r - 1];
      ASSERT_EQ(record.size(), static_cast<std::size_t>(kNx * kNy));
      for (int j = 1; j <= kNy; ++j) {
        for (int i = 1; i <= kNx; ++i) {
          // Record r past 22 maps back to field (r - 23) / kNz + 1 at level (r - 23) % kNz + 1.
          // For example, r = 47 gives field 9 (qq) at level 1.
          float expected = r <= 22 ? stack_value(r, i, j, frame)
                                   : level_value((r - 23) / kNz + 1, i, j, (r - 23) % kNz + 1, frame);
          if (r == level_record(kQQ, 1) && i == 2 && j == 2) expected = -0.5f;
          // Records are row major: point (i, j) sits at offset (j - 1) * kNx + i - 1.
          ASSERT_EQ(record[(j - 1) * kNx + i - 1], expected) << "frame " << frame << " record " << r;
        }
      }
    }
  }
}

TEST(SigmaLevelProduct, RefinedRecordsKeepOldPointsAndApplyTheClamps) {
  test::TempDir dir;
  // This frame is built with the same adjust as the written one, so refined_level sees exactly the
  // product's inputs.
  test::LevelFrame source(true);
  auto adjust = [](test::LevelFrame& f, int) {
    f.fields.qq(2, 2, 1) = -0.5f;          // clamped to 0
    f.fields.rh(4, 3, 2) = kUndef;          // below the ground
    f.fields.rh(1, 1, 1) = 55.0f;           // defined and below 100
  };
  adjust(source, 0);
  write_frames(dir, true, 1, 1, adjust);
  const auto decoded = test::decode_records(dir / "sigma_lev.dat");
  ASSERT_EQ(decoded.error, "");
  ASSERT_EQ(decoded.records.size(), static_cast<std::size_t>(22 + 11 * kNz));
  const int nx3 = 3 * kNx - 2;
  auto at = [&](int record, int p, int q) { return decoded.records[record - 1][(q - 1) * nx3 + p - 1]; };

  for (int j = 1; j <= kNy; ++j) {
    for (int i = 1; i <= kNx; ++i) {
      // Old A-grid points sit at every third refined node, starting from node 1.
      const int p = 3 * i - 2, q = 3 * j - 2;
      EXPECT_EQ(at(11, p, q), stack_value(11, i, j, 0));                     // ps
      EXPECT_EQ(at(level_record(kUU, 2), p, q), level_value(kUU, i, j, 2, 0));
      // Fixture td values (5000 range) exceed tt values (4000 range), so min(td, tt) yields tt at
      // every old point.
      EXPECT_EQ(at(level_record(kTD, 1), p, q), level_value(kTT, i, j, 1, 0));  // min(td, tt)
    }
  }
  // (4, 4) is old point (2, 2), where qq was set to -0.5.
  EXPECT_EQ(at(level_record(kQQ, 1), 4, 4), 0.0f);
  EXPECT_EQ(at(level_record(kRH, 1), 1, 1), 55.0f);
  // (10, 7) is old point (4, 3) at level 2. Its undefined rh stays undefined rather than being
  // capped.
  EXPECT_EQ(at(level_record(kRH, 2), 10, 7), kUndef);

  // New points: the kernel's refinement; rh capped where defined, qq never negative.
  EXPECT_EQ(decoded.records[level_record(kUU, 3) - 1], refined_level(source.fields.uu, 3));
  const auto rh2 = refined_level(source.fields.rh, 2);
  for (std::size_t n = 0; n < rh2.size(); ++n) {
    const float got = decoded.records[level_record(kRH, 2) - 1][n];
    // Fixture rh values exceed 100 everywhere except the adjusted points, so almost every defined
    // new point reads exactly 100.
    EXPECT_EQ(got, rh2[n] == kUndef ? kUndef : std::min(rh2[n], 100.0f));
  }
  for (float v : decoded.records[level_record(kQQ, 1) - 1]) EXPECT_GE(v, 0.0f);
}

TEST(SigmaLevelProduct, GradsReadsBothDescriptorsOfTheAGrid) {
  test::TempDir dir;
  // Queries are (variable, x, y, z, t) and pair with expected values by position. t = 2 is frame
  // index 1. yy reads as stack plane 2 and ps as plane 11. TDEF 3 with only two frames written
  // leaves time step 3 without records.
  write_frames(dir, false, 2, 3);
  // Rotated: plain indices; the last record of the file is rh at level nz of
  // frame 2; the first record of a third frame does not exist.
  expect_grads_values(dir, "sigma_rot.ctl",
                      {{"ps", 3, 4, 1, 2}, {"tt", 2, 5, 1, 1}, {"tt", 7, 1, kNz, 2},
                       {"yy", 1, 1, 1, 1}, {"rh", 7, 5, kNz, 2}, {"xx", 1, 1, 1, 3}},
                      {stack_value(11, 3, 4, 1), level_value(kTT, 2, 5, 1, 0),
                       level_value(kTT, 7, 1, kNz, 1), stack_value(2, 1, 1, 0),
                       level_value(kRH, 7, 5, kNz, 1), std::nullopt});
  // Standard: the centre of the 7 x 7 standard grid is the A-grid's centre.
  expect_grads_values(dir, "sigma_std.ctl",
                      {{"ps", 4, 4, 1, 1}, {"tt", 4, 4, kNz, 2}, {"rh", 4, 4, 2, 2}},
                      {stack_value(11, 4, 3, 0), level_value(kTT, 4, 3, kNz, 1),
                       level_value(kRH, 4, 3, 2, 1)});
}

TEST(SigmaLevelProduct, GradsReadsBothDescriptorsOfTheRefinedGrid) {
  test::TempDir dir;
  write_frames(dir, true, 2, 3);
  // The second frame is rebuilt so the kernel gets frame 1's tt values.
  test::LevelFrame second(true, 1);
  const auto tt3 = refined_level(second.fields.tt, kNz);
  const int nx3 = 3 * kNx - 2;
  // (7, 10) and (1, 13) are old points, A-grid (3, 4) and (1, 5). (8, 5) is a new point taken from
  // the kernel. rh at the corner (19, 13) is capped to 100.
  expect_grads_values(dir, "sigma_rot.ctl",
                      {{"ps", 7, 10, 1, 2}, {"tt", 8, 5, kNz, 2}, {"tt", 1, 13, 1, 1},
                       {"rh", 19, 13, kNz, 2}, {"xx", 1, 1, 1, 3}},
                      {stack_value(11, 3, 4, 1), tt3[(5 - 1) * nx3 + 8 - 1],
                       level_value(kTT, 1, 5, 1, 0), 100.0, std::nullopt});
  // The 19 x 15 standard grid's centre (10, 8) is the refined centre (10, 7).
  expect_grads_values(dir, "sigma_std.ctl", {{"ps", 10, 8, 1, 1}, {"uu", 10, 8, 2, 2}},
                      {stack_value(11, 4, 3, 0), level_value(kUU, 4, 3, 2, 1)});
}

TEST(SigmaLevelProduct, CdoImportsTheRotatedDescriptor) {
  for (bool refine : {false, true}) {
    test::TempDir dir;
    write_frames(dir, refine, 2, 2);
    // Both grid modes convert the rotated descriptor to netCDF through the cdo_import helper.
    const auto result = test::cdo_import(dir.path(), "sigma_rot.ctl", "sigma.nc");
    ASSERT_EQ(result.exit_status, 0) << test::describe(result);
    const auto nc = dir / "sigma.nc";
    // netCDF indices are 0-based, in the order time, level, y, x, so A-grid (i, j) lands at y = (j
    // - 1) a and x = (i - 1) a. For example, refined ps at (3, 4) is index {1, 9, 6}.
    const std::size_t a = refine ? 3 : 1;  // index step of an A-grid point
    // ps of frame 2 at A-grid (3, 4); tt of frame 1 at (2, 5, nz); the last record.
    EXPECT_EQ(nc_value(nc, "ps", {1, 3 * a, 2 * a}), stack_value(11, 3, 4, 1)) << refine;
    EXPECT_EQ(nc_value(nc, "tt", {0, kNz - 1, 4 * a, 1 * a}), level_value(kTT, 2, 5, kNz, 0));
    EXPECT_EQ(nc_value(nc, "uu", {1, kNz - 1, 4 * a, 6 * a}), level_value(kUU, 7, 5, kNz, 1));
  }
}

TEST(SigmaLevelProduct, SettingsThatBreakADescriptorStopBeforeAnyRecord) {
  struct Case { const char* what; Adjust spoil; const char* diagnostic; } cases[] = {
      {"tdef 0", [](test::LevelFrame& f, int) { f.config.settings.tdef_count = 0; },
       "/sigma_rot.ctl\": TDEF count 0 is outside 1..9999999"},
      {"negative aspect ratio", [](test::LevelFrame& f, int) { f.config.settings.aspect_ratio = -0.8f; },
       "/sigma_std.ctl\": YDEF count -5 is outside 1..9999999"},
      {"DX 0", [](test::LevelFrame& f, int) { f.domain.dx = 0.0f; },
       "/sigma_rot.ctl\": XDEF step 0.00000 is not a positive spacing"},
      {"DY infinite", [](test::LevelFrame& f, int) { f.domain.dy = std::numeric_limits<float>::infinity(); },
       "/sigma_rot.ctl\": YDEF first value is not a finite number"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    // A good frame is written first and its files captured, so the spoiled rerun can be shown to
    // leave both unchanged.
    write_frames(dir, false, 1, 3);
    const std::string data = test::read_file(dir / "sigma_lev.dat");
    const std::string rot = test::read_file(dir / "sigma_rot.ctl");
    // The spoiled write runs in a child process because a failing setting ends the process; its
    // exit status and error text are read back here.
    const auto result = test::run_in_child([&] { write_frames(dir, false, 1, 3, c.spoil); });
    EXPECT_EQ(result.exit_status, 127) << c.what << "\n" << test::describe(result);
    EXPECT_NE(result.err.find(c.diagnostic), std::string::npos) << c.what << ": " << result.err;
    // Byte-identical files show that no record was appended and no descriptor was rewritten.
    EXPECT_EQ(test::read_file(dir / "sigma_lev.dat"), data) << c.what;
    EXPECT_EQ(test::read_file(dir / "sigma_rot.ctl"), rot) << c.what;
  }
}
