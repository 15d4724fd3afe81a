/*
 * Tests the CFAD product. cfad_bin puts a vertical velocity into one of 81 bins, 0.5 m/s wide,
 * from -40 to 40. cfad_table turns each level of ww into the percentage of its points falling in
 * each bin. write_cfad_product checks the grid and descriptor, writes the descriptor, appends one
 * table record per frame and closes both files. CfadFrame builds a 4 x 5 x 3 ww whose table
 * expected_record gives in record order, so the raw records, GrADS and CDO are all checked against
 * it; bad settings or shapes run in a child that must exit with status 127 and leave both files
 * unchanged.
 */
#include "cfad_product.hpp"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

#include "grads_reader.hpp"
#include "nc_value.hpp"
#include "run_program.hpp"

using namespace tevanor;
using test::nc_value;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A 4 x 5 grid: every point is 5 percent of its level.
constexpr int kNx = 4, kNy = 5, kNz = 3;

// Column of bin b in the table, and item of (b, k) in the record.
int column(int b) { return b + 41; }
// 0-based index in a record that stores 81 bins per level, one level after another; e.g. item(0,
// 1) = 40, item(-9, 2) = 81 + 31 = 112.
std::size_t item(int b, int k) { return static_cast<std::size_t>((k - 1) * 81 + b + 40); }

// ww of one frame:
//   level 1: calm everywhere (bin 0 holds 100 percent);
//   level 2: point n = 1..20 (x fastest) at (n - 10) * 0.5 m/s, so bins
//            -9..10 hold 5 percent each, the corners (1,1) and (4,5)
//            giving the end ones;
//   level 3: every point at 3 + frame m/s (bin 6 + 2 frame, 100 percent).
struct CfadFrame {
  RunConfig config;
  GridSizes sizes;
  AGridFields fields;

  explicit CfadFrame(int frame, int tdef_count = 2) {
    config.settings.tdef_count = tdef_count;
    sizes.nx = kNx;
    sizes.ny = kNy;
    sizes.nz = kNz;
    fields.ww.resize(kNx, kNy, kNz, 0.0f);
    for (int j = 1; j <= kNy; ++j)
      for (int i = 1; i <= kNx; ++i) {
        const int n = i + kNx * (j - 1);
        // A velocity of (n - 10) x 0.5 falls in bin n - 10, e.g. point (1, 1) at -4.5 m/s in bin
        // -9.
        fields.ww(i, j, 2) = static_cast<float>(n - 10) * 0.5f;
        fields.ww(i, j, 3) = 3.0f + static_cast<float>(frame);
      }
  }
};

// The frame's expected table in record order.
std::vector<float> expected_record(int frame) {
  // Every other bin stays 0; each of the 20 points is worth 5 percent.
  std::vector<float> values(81 * kNz, 0.0f);
  values[item(0, 1)] = 100.0f;
  for (int b = -9; b <= 10; ++b) values[item(b, 2)] = 5.0f;
  values[item(6 + 2 * frame, 3)] = 100.0f;
  return values;
}

struct CfadFiles {
  OutputFile data, descriptor;
  explicit CfadFiles(const test::TempDir& dir)
      : data((dir / "cfads_demo.dat").string(), FileKind::AppendedRecords),
        descriptor((dir / "cfads_demo.ctl").string(), FileKind::Descriptor) {}
  CfadProductFiles files() { return {data, descriptor}; }
};

using Spoil = std::function<void(CfadFrame&)>;

// Writes `frames` frames, opening the files before each as the output file
// set and the frame loop do.
void write_frames(const test::TempDir& dir, int frames, int tdef_count = 2,
                  const Spoil& spoil = {}) {
  CfadFiles files(dir);
  for (int frame = 0; frame < frames; ++frame) {
    CfadFrame f(frame, tdef_count);
    if (spoil) spoil(f);
    // Both files are reopened before every frame, since write_cfad_product closes them.
    files.data.open();
    files.descriptor.open();
    write_cfad_product(f.config, f.sizes, f.fields, files.files());
  }
}

// Adds a newline after each line, the form the descriptor file is compared in.
std::string lines_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

}  // namespace

// The bin is 2w rounded with halves away from zero, then clamped to -40..40, and only NaN gets no
// bin; e.g. 0.25 gives 0.5, so bin 1, and 19.74 gives 39.48, so bin 39.
TEST(CfadBin, RoundsHalvesAwayFromZeroAndClampsToTheEndBins) {
  struct Case { float w; int bin; } cases[] = {
      {0.0f, 0},       {0.24f, 0},       {-0.24f, 0},      {0.25f, 1},
      {-0.25f, -1},    {0.75f, 2},       {19.74f, 39},     {19.75f, 40},
      {20.2f, 40},     {20.25f, 40},     {35.0f, 40},      {-20.25f, -40},
      {-50.0f, -40},   {1.0e25f, 40},    {-1.0e25f, -40},  {kInf, 40},
      {-kInf, -40},    {3.0e38f, 40},
  };
  for (const auto& c : cases) {
    const auto bin = cfad_bin(c.w);
    ASSERT_TRUE(bin.has_value()) << c.w;
    EXPECT_EQ(*bin, c.bin) << c.w;
  }
  EXPECT_FALSE(cfad_bin(kNaN).has_value());
}

// The table is 81 bins by kNz levels, addressed (column(b), level) with column(b) = b + 41.
TEST(CfadTable, CountsEveryPointOfEachLevelAsPercentages) {
  CfadFrame f(0);
  const Field2 table = cfad_table(f.fields.ww);
  ASSERT_EQ(table.nx(), 81);
  ASSERT_EQ(table.ny(), kNz);
  const auto expected = expected_record(0);
  for (int k = 1; k <= kNz; ++k)
    for (int b = -40; b <= 40; ++b)
      EXPECT_EQ(table(column(b), k), expected[item(b, k)]) << "bin " << b << " level " << k;
}

// Each of the 20000 points is worth 0.005 percent; the tolerance allows for float rounding in the
// bin 0 total.
TEST(CfadTable, CalmLevelOfALargeGridHoldsAHundredPercentInBinZero) {
  Field3 ww(200, 100, 1, 0.0f);
  const Field2 table = cfad_table(ww);
  EXPECT_NEAR(table(column(0), 1), 100.0f, 1e-4f);
  for (int b = -40; b <= 40; ++b)
    if (b != 0) {
      EXPECT_EQ(table(column(b), 1), 0.0f) << b;
    }
}

TEST(CfadTable, OutOfRangeVelocitiesFillTheEndBinsAndNaNIsLeftOut) {
  Field3 ww(kNx, kNy, 1, 0.0f);
  const float extremes[] = {35.0f, 20.25f, kInf, 1.0e25f, -50.0f, -kInf, kNaN};
  // data() runs x fastest, so the seven extremes land on the first seven points of the single
  // level.
  for (int n = 0; n < 7; ++n) ww.data()[n] = extremes[n];
  const Field2 table = cfad_table(ww);
  EXPECT_EQ(table(column(40), 1), 20.0f);   // four points of 20
  EXPECT_EQ(table(column(-40), 1), 10.0f);  // two
  EXPECT_EQ(table(column(0), 1), 65.0f);    // the 13 calm points; the NaN is in no bin
  const auto level = table.span();
  // The NaN point still counts in the total of 20 points, so the level sums to 95 rather than 100.
  EXPECT_EQ(std::accumulate(level.begin(), level.end(), 0.0f), 95.0f);
}

TEST(CfadProduct, DescriptorIsTheWholeLineSet) {
  test::TempDir dir;
  // Five times are declared while two frames are written; the whole text is compared, trailing
  // blanks included.
  write_frames(dir, 2, 5);
  const std::string blank(54, ' ');
  const std::vector<std::string> expected = {
      blank,
      " DSET    cfads_demo.dat                               ",
      " TITLE   Constant Frequency by Altitude Diagrams      ",
      " OPTIONS sequential big_endian                        ",
      " UNDEF   0.10E+26",
      blank,
      " XDEF     81   LINEAR  -20.00000    0.50000",
      " YDEF      3   LINEAR          1          1 ",
      " ZDEF      1   LINEAR          1          1 ",
      " TDEF      5   LINEAR   00:00Z01JAN0001  1yr",
      blank,
      " VARS  1",
      " wwfr      0   0    vertical velocity distribution    ",
      " ENDVARS                                              ",
      blank,
  };
  EXPECT_EQ(test::read_file(dir / "cfads_demo.ctl"), lines_text(expected));
}

TEST(CfadProduct, EachFrameAppendsOneRecordAndClosesBothFiles) {
  test::TempDir dir;
  // Starts from an existing empty data file that the records are appended to.
  test::write_file(dir / "cfads_demo.dat", "");
  CfadFiles files(dir);
  for (int frame = 0; frame < 2; ++frame) {
    CfadFrame f(frame);
    files.data.open();
    files.descriptor.open();
    write_cfad_product(f.config, f.sizes, f.fields, files.files());
    EXPECT_FALSE(files.data.is_open());
    EXPECT_FALSE(files.descriptor.is_open());
  }
  const std::string bytes = test::read_file(dir / "cfads_demo.dat");
  // 81 x 3 values: 972 data bytes (00 00 03 CC) framed by two counts.
  ASSERT_EQ(bytes.size(), 2u * (972u + 8u));
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x00\x03\xCC", 4));
  // The first record's trailing count starts at byte 4 + 972 = 976.
  EXPECT_EQ(bytes.substr(976, 4), std::string("\x00\x00\x03\xCC", 4));
  const auto decoded = test::decode_records(dir / "cfads_demo.dat");
  ASSERT_TRUE(decoded.error.empty()) << decoded.error;
  ASSERT_EQ(decoded.records.size(), 2u);
  for (int frame = 0; frame < 2; ++frame)
    EXPECT_EQ(decoded.records[frame], expected_record(frame)) << "frame " << frame;
}

TEST(CfadProduct, GradsReadsBinsLevelsAndTimes) {
  test::TempDir dir;
  write_frames(dir, 2, 3);
  // x is the bin (x 41 is bin 0), y the level; the last record is frame 2;
  // a third time is declared but not stored.
  const std::vector<test::GradsQuery> queries = {
      {"wwfr", column(0), 1, 1, 1},  {"wwfr", column(-9), 2, 1, 1},
      {"wwfr", column(10), 2, 1, 2}, {"wwfr", column(6), 3, 1, 1},
      {"wwfr", column(8), 3, 1, 2},  {"wwfr", column(40), 3, 1, 2},
      {"wwfr", column(0), 1, 1, 3},
  };
  // Frame 2 moves level 3 from bin 6 to bin 8 and leaves bin 40 empty; time 3 has no record.
  const std::vector<std::optional<double>> expected = {100.0, 5.0, 5.0, 100.0,
                                                       100.0, 0.0, std::nullopt};
  std::string log;
  const auto values = test::grads_values(dir.path(), "cfads_demo.ctl", queries, &log);
  for (std::size_t q = 0; q < queries.size(); ++q) {
    ASSERT_EQ(values[q].has_value(), expected[q].has_value()) << "query " << q << "\n" << log;
    if (expected[q]) {
      EXPECT_NEAR(*values[q], *expected[q], 1e-4) << "query " << q;
    }
  }
}

TEST(CfadProduct, CdoImportsTheDescriptor) {
  test::TempDir dir;
  write_frames(dir, 2, 2);
  const auto result = test::cdo_import(dir.path(), "cfads_demo.ctl", "cfad.nc");
  ASSERT_EQ(result.exit_status, 0) << test::describe(result);
  const auto nc = dir / "cfad.nc";
  // Index (time, level, bin), 0-based.
  EXPECT_EQ(nc_value(nc, "wwfr", {0, 0, 40}), 100.0f);
  // The 0-based bin index is b + 40: bin -9 is 31, bin 8 is 48 and bin 40 is 80.
  EXPECT_EQ(nc_value(nc, "wwfr", {0, 1, 31}), 5.0f);
  EXPECT_EQ(nc_value(nc, "wwfr", {1, 2, 48}), 100.0f);
  EXPECT_EQ(nc_value(nc, "wwfr", {1, 2, 80}), 0.0f);
}

// Each case writes a good frame and then runs a spoiled one in a child, which must exit with
// status 127, name the file in its diagnostic and leave both files byte for byte unchanged.
TEST(CfadProduct, UncountableGridsAndBrokenDescriptorsStopBeforeAnyWrite) {
  struct Case { const char* what; Spoil spoil; const char* diagnostic; } cases[] = {
      {"tdef 0", [](CfadFrame& f) { f.config.settings.tdef_count = 0; },
       "/cfads_demo.ctl\": TDEF count 0 is outside 1..9999999"},
      {"no columns", [](CfadFrame& f) { f.sizes.nx = 0; },
       "/cfads_demo.dat\": the A-grid is 0 x 5 x 3 points"},
      {"ww of another shape", [](CfadFrame& f) { f.fields.ww.resize(kNx, kNy, 2); },
       "/cfads_demo.dat\": field ww is 4 x 5 x 2, the A-grid 4 x 5 x 3"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    write_frames(dir, 1);
    const std::string data = test::read_file(dir / "cfads_demo.dat");
    const std::string ctl = test::read_file(dir / "cfads_demo.ctl");
    const auto result = test::run_in_child([&] { write_frames(dir, 1, 2, c.spoil); });
    EXPECT_EQ(result.exit_status, 127) << c.what << "\n" << test::describe(result);
    EXPECT_NE(result.err.find(c.diagnostic), std::string::npos) << c.what << ": " << result.err;
    EXPECT_EQ(test::read_file(dir / "cfads_demo.dat"), data) << c.what;
    EXPECT_EQ(test::read_file(dir / "cfads_demo.ctl"), ctl) << c.what;
  }
}
