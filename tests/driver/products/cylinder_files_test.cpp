/*
 * Tests that write_cylinder_files writes a cylinder sample as appended data records plus two GrADS
 * descriptors, one rectangular and one polar. make_sample fills every surface plane and level
 * field with a number built from its indices and frame through Numbering, so any record in the
 * wrong place or order decodes to a wrong value. write_frames builds one Files holder and calls
 * files() before each frame, so frames append to the same data file. The tests check the
 * descriptor text, the record bytes and their order, that a bad descriptor stops the run before
 * anything is written, and that GrADS and CDO read the files.
 */
#include "cylinder_files.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "expected_descriptor_lines.hpp"
#include "product_checks.hpp"
#include "grads_reader.hpp"
#include "height_test_lines.hpp"
#include "nc_value.hpp"
#include "run_program.hpp"

using namespace tevanor;

namespace {

// Records per frame: 22 surface planes, then 13 level fields of kHeightLevelCount levels each;
// with the 39 levels of the ZDEF line that is 22 + 507 = 529.
constexpr int kPerFrame = 22 + 13 * kHeightLevelCount;

// Values that name surface plane p or level field f (1..13 in record
// order), azimuth a, ring r, level k and frame. The wide numbering serves
// any cylinder; the compact one (at most 9 azimuths and 10 rings) keeps
// every value within the six significant digits GrADS displays.
struct Numbering {
  // Multipliers that place each index in its own decimal digits, e.g. kWide.surface(3, 5, 2, 1) =
  // 3000 + 200 + 5 + 0.5 = 3205.5.
  int plane, ring, field, level;
  float surface(int p, int a, int r, int frame) const {
    return static_cast<float>(p * plane + r * ring + a) + 0.5f * static_cast<float>(frame);
  }
  float value(int f, int a, int r, int k, int frame) const {
    return static_cast<float>(f * field + k * level + r * ring + a) + 0.5f * static_cast<float>(frame);
  }
};
constexpr Numbering kWide{1000, 100, 100000, 1000};
// Azimuths up to 8 stay below the ring step 10, rings up to 9 below the level step 100, and 39
// levels give 3900, below the field step 4000; value(13, 8, 3, 39, 1) = 55938.5 keeps six digits.
constexpr Numbering kCompact{100, 10, 4000, 100};

// Order gives each field its number f in make_sample and matches the order of kLevelLines.
std::vector<Field3*> level_fields(CylinderSample& c) {
  return {&c.pp, &c.qq, &c.cw, &c.tt, &c.td, &c.qt, &c.uu, &c.vv, &c.ww, &c.ux, &c.vx, &c.mw, &c.rh};
}

// Indices run 0..n_az and 0..n_r but are stored one-based, so 72 azimuths and 20 rings give 73 x
// 21 = 1533 points, or 6132 bytes as floats.
CylinderSample make_sample(int n_az, int n_r, float dr_m, int frame, const Numbering& n = kWide) {
  CylinderSample c;
  c.dims.n_az = n_az;
  c.dims.n_r = n_r;
  c.dims.dr_m = dr_m;
  const int na = n_az + 1, nr = n_r + 1;
  c.surface.resize(na, nr, 22);
  for (int p = 1; p <= 22; ++p)
    for (int r = 0; r < nr; ++r)
      for (int a = 0; a < na; ++a) c.surface(a + 1, r + 1, p) = n.surface(p, a, r, frame);
  int f = 1;
  for (Field3* field : level_fields(c)) {
    field->resize(na, nr, kHeightLevelCount);
    for (int k = 1; k <= kHeightLevelCount; ++k)
      for (int r = 0; r < nr; ++r)
        for (int a = 0; a < na; ++a) (*field)(a + 1, r + 1, k) = n.value(f, a, r, k, frame);
    ++f;
  }
  return c;
}

// Sets both the settings value and the switch, so the descriptor and the writer see the same
// choice; with false, the precipitation line reads as a rate.
RunConfig make_config(int tdef_count, bool accumulate) {
  RunConfig config;
  config.settings.tdef_count = tdef_count;
  config.settings.accumulate_precip = accumulate ? 1 : 0;
  config.switches.accumulate_precip = accumulate;
  return config;
}

// Holds the three outputs across frames; the data file is opened for appended records so each
// frame adds to the previous ones.
struct Files {
  OutputFile data, rectangular, polar;
  explicit Files(const test::TempDir& dir)
      : data((dir / "height_cyl.dat").string(), FileKind::AppendedRecords),
        rectangular((dir / "height_cyl.ctl").string(), FileKind::Descriptor),
        polar((dir / "height_cpr.ctl").string(), FileKind::Descriptor) {}
  CylinderFiles files() {
    data.open();
    rectangular.open();
    polar.open();
    return {data, rectangular, polar};
  }
};

void write_frames(const test::TempDir& dir, int n_az, int n_r, float dr_m, int frames,
                  const RunConfig& config, const Numbering& n = kWide) {
  Files files(dir);
  // The frame number adds 0.5 per frame, so records of different frames differ in value.
  for (int frame = 0; frame < frames; ++frame)
    write_cylinder_files(config, make_sample(n_az, n_r, dr_m, frame, n), files.files());
}

using test::concat;
using test::nc_value;

// The rotated surface stack with the cylinder's own wording of the 10 m wind.
const std::vector<std::string> kSurfaceLines = concat(
    {{test::kRotatedSurfaceStackLines.begin(), test::kRotatedSurfaceStackLines.end() - 2},
     {" u10       0   0    10m   radial   wind (m/s)         ",
      " v10       0   0    10m tangential wind (m/s)         "}});

const std::vector<std::string> kLevelLines = {
    " pp       39   0    air  pressure  (mb)               ",
    " qq       39   0    specific humidity (kg/kg)         ",
    " cw       39   0    total condensate  (kg/kg)         ",
    " tt       39   0    air  temperature  (K)             ",
    " td       39   0    dewpoint temperature (K)          ",
    " qt       39   0    equiv. pot. temperature (K)       ",
    " uu       39   0    outward radial wind (m/s)         ",
    " vv       39   0    CCW tangential wind (m/s)         ",
    " ww       39   0    vertical  wind (m/s)              ",
    " ux       39   0    horizontal divergence (/s)        ",
    " vx       39   0    relative vorticity (/s)           ",
    " mw       39   0    vertical mass flux (kg/m^2/s)     ",
    " rh       39   0    relative humidity (%)             ",
};

// Assembles the expected descriptor; only the title and the XDEF, YDEF and TDEF lines differ
// between the rectangular and polar forms.
std::vector<std::string> descriptor(const std::string& title, const std::string& xdef,
                                    const std::string& ydef, const std::string& tdef) {
  return concat({{test::kBlankLine, " DSET    height_cyl.dat                               ", title,
                  test::kOptionsLine, test::kUndefLine, test::kBlankLine, xdef, ydef,
                  " ZDEF     39   LEVELS"},
                 test::height_level_list(),
                 {tdef, test::kBlankLine, " VARS 35"},
                 kSurfaceLines,
                 kLevelLines,
                 {test::kEndvarsLine, test::kBlankLine}});
}

const std::string kRectangularTitle = " TITLE   Height-cylinder data on rectangular grid     ";
const std::string kPolarTitle = " TITLE   Height-cylinder data on polar projection     ";

}  // namespace

TEST(CylinderFiles, BothDescriptorsWhole) {
  // cyl_radius 200, cyl_dr 10, 72 azimuths: 73 x 21 points.
  test::TempDir dir;
  write_frames(dir, 72, 20, 10000.0f, 1, make_config(2, true));
  const std::string tdef = " TDEF      2   LINEAR   00:00Z01JAN0001  1yr";
  EXPECT_EQ(test::file_lines(dir / "height_cyl.ctl"),
            descriptor(kRectangularTitle, " XDEF     73   LINEAR  -180.000     5.000",
                       " YDEF     21   LINEAR     0.000    10.000", tdef));
  // The polar form spreads the rings over a 10 degree band from -90: 20 rings give a step of 0.5.
  EXPECT_EQ(test::file_lines(dir / "height_cpr.ctl"),
            descriptor(kPolarTitle, " XDEF     73   LINEAR  -180.000     5.000000",
                       " YDEF     21   LINEAR   -90.000     0.500000", tdef));
  EXPECT_EQ(test::file_lines(dir / "height_cyl.ctl").size(), 59u);
}

TEST(CylinderFiles, PrecipitationRateAndRingZeroAlone) {
  // n_r = 0: the single ring takes the whole polar band (step 10).
  test::TempDir dir;
  // 9 azimuths give a 40 degree step; 9000 m rings give a 9 km step.
  write_frames(dir, 9, 0, 9000.0f, 1, make_config(5, false));
  const auto rectangular = test::file_lines(dir / "height_cyl.ctl");
  const auto polar = test::file_lines(dir / "height_cpr.ctl");
  ASSERT_EQ(rectangular.size(), 59u);
  ASSERT_EQ(polar.size(), 59u);
  EXPECT_EQ(rectangular[6], " XDEF     10   LINEAR  -180.000    40.000");
  EXPECT_EQ(rectangular[7], " YDEF      1   LINEAR     0.000     9.000");
  EXPECT_EQ(polar[6], " XDEF     10   LINEAR  -180.000    40.000000");
  EXPECT_EQ(polar[7], " YDEF      1   LINEAR   -90.000    10.000000");
  EXPECT_EQ(rectangular[19], " TDEF      5   LINEAR   00:00Z01JAN0001  1yr");
  EXPECT_EQ(rectangular[29], " prc       0   0    precipitation rate (mm/hr)        ");
  EXPECT_EQ(polar[29], " prc       0   0    precipitation rate (mm/hr)        ");
}

TEST(CylinderFiles, RecordsOfTwoFramesInRecordOrder) {
  test::TempDir dir;
  write_frames(dir, 72, 20, 10000.0f, 2, make_config(2, true));
  // Each record has 6132 bytes of data between two 4-byte counts; the first count is read
  // big-endian.
  const std::string bytes = test::read_file(dir / "height_cyl.dat");
  // 6132 data bytes framed by two counts per record.
  ASSERT_EQ(bytes.size(), 2u * kPerFrame * (6132 + 8));
  EXPECT_EQ(test::big_endian_word(bytes, 0), 6132u);
  const auto decoded = test::decode_records(dir / "height_cyl.dat");
  ASSERT_EQ(decoded.error, "");
  ASSERT_EQ(decoded.records.size(), 2u * kPerFrame);
  for (int frame = 0; frame < 2; ++frame) {
    for (int record = 1; record <= kPerFrame; ++record) {
      const auto& values = decoded.records[frame * kPerFrame + record - 1];
      ASSERT_EQ(values.size(), 73u * 21u);
      for (int r = 0; r <= 20; ++r) {
        for (int a = 0; a <= 72; ++a) {
          // n is the zero-based index among level records: record 23 gives field 1 level 1, and
          // record 62 (n = 39) gives field 2 level 1.
          const int n = record - 23;
          const float expected = record <= 22 ? kWide.surface(record, a, r, frame)
                                              : kWide.value(n / 39 + 1, a, r, n % 39 + 1, frame);
          // Values are stored with the azimuth varying fastest, 73 per ring.
          ASSERT_EQ(values[r * 73 + a], expected) << "frame " << frame << " record " << record;
        }
      }
    }
  }
}

// Each case first writes a valid frame, then tries a broken one in a child process; exit status
// 127 and unchanged file bytes show that the check runs before any record is appended.
TEST(CylinderFiles, DescriptorsThatWouldBeBrokenStopBeforeAnyRecord) {
  struct Case { const char* what; int n_az; float dr_m; int tdef; const char* diagnostic; } cases[] = {
      {"tdef 0", 8, 10000.0f, 0, "/height_cyl.ctl\": TDEF count 0 is outside 1..9999999"},
      {"rings too close", 8, 0.4f, 2, "/height_cyl.ctl\": YDEF step 0.000400 shows as 0 in F10.3"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    write_frames(dir, 8, 2, 10000.0f, 1, make_config(2, true));
    const std::string data = test::read_file(dir / "height_cyl.dat");
    const std::string rectangular = test::read_file(dir / "height_cyl.ctl");
    const auto result = test::run_in_child([&] {
      Files files(dir);
      write_cylinder_files(make_config(c.tdef, true), make_sample(c.n_az, 2, c.dr_m, 1), files.files());
    });
    EXPECT_EQ(result.exit_status, 127) << c.what << "\n" << test::describe(result);
    EXPECT_NE(result.err.find(c.diagnostic), std::string::npos) << c.what << ": " << result.err;
    EXPECT_EQ(test::read_file(dir / "height_cyl.dat"), data) << c.what;
    EXPECT_EQ(test::read_file(dir / "height_cyl.ctl"), rectangular) << c.what;
  }
}

TEST(CylinderFiles, GradsReadsBothDescriptors) {
  test::TempDir dir;
  // Compact numbering keeps every value within GrADS's six displayed digits; TDEF 3 with only 2
  // frames written leaves time 3 without data.
  write_frames(dir, 8, 3, 5000.0f, 2, make_config(3, true), kCompact);
  const Numbering& n = kCompact;
  for (const char* ctl : {"height_cyl.ctl", "height_cpr.ctl"}) {
    // x is the azimuth (1 = azimuth 0), y the ring (1 = ring 0), z the height.
    const std::vector<test::GradsQuery> queries = {
        {"ps", 3, 2, 1, 2}, {"v10", 9, 4, 1, 1}, {"pp", 1, 1, 1, 1},
        test::GradsQuery::at_level("mw", 5, 3, 9750.0, 2), {"rh", 9, 4, 39, 2}, {"xx", 1, 1, 1, 3}};
    // Query indices are one-based and the time is frame + 1: ps at (3, 2, t 2) is plane 11,
    // azimuth 2, ring 1, frame 1; mw at 9750 m is field 12, level 28.
    const std::vector<std::optional<double>> expected = {
        n.surface(11, 2, 1, 1), n.surface(22, 8, 3, 0), n.value(1, 0, 0, 1, 0),
        n.value(12, 4, 2, 28, 1), n.value(13, 8, 3, 39, 1), std::nullopt};
    std::string log;
    const auto values = test::grads_values(dir.path(), ctl, queries, &log);
    for (std::size_t q = 0; q < queries.size(); ++q) {
      ASSERT_EQ(values[q].has_value(), expected[q].has_value()) << ctl << " query " << q << "\n" << log;
      if (expected[q]) {
        // A relative tolerance of one part in a million covers the single-precision rounding of
        // six-digit values.
        EXPECT_NEAR(*values[q], *expected[q], 1e-6 * *expected[q]) << ctl << " query " << q;
      }
    }
  }
}

TEST(CylinderFiles, CdoImportsTheRectangularDescriptor) {
  test::TempDir dir;
  write_frames(dir, 8, 3, 5000.0f, 2, make_config(2, true), kCompact);
  const Numbering& n = kCompact;
  const auto result = test::cdo_import(dir.path(), "height_cyl.ctl", "cyl.nc");
  ASSERT_EQ(result.exit_status, 0) << test::describe(result);
  const auto nc = dir / "cyl.nc";
  // netCDF indices are zero-based in the order time, ring, azimuth, with a level index after time
  // for level fields.
  EXPECT_EQ(nc_value(nc, "ps", {1, 1, 2}), n.surface(11, 2, 1, 1));
  EXPECT_EQ(nc_value(nc, "vx", {0, 38, 3, 8}), n.value(11, 8, 3, 39, 0));
  EXPECT_EQ(nc_value(nc, "rh", {1, 38, 3, 8}), n.value(13, 8, 3, 39, 1));
}
