/*
 * Tests write_swath_product, which puts one frame's sea-level pressure, precipitation and
 * earth-relative 10 m wind from the rotated A-grid onto a regular latitude-longitude swath grid.
 * For each frame it appends four sequential big-endian records and rewrites a GrADS descriptor.
 * SwathCase builds a frame whose fields are simple functions of rotated position, so the expected
 * value at any swath point follows from that point's rotated coordinates. write_frames drives
 * several frames through one pair of files, reopening them before each later frame because the
 * product leaves both closed. The tests decode the records, compare the descriptor text, run
 * failing settings in a child process, and read the output back with GrADS and CDO.
 */
#include "swath_product.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>

#include "basic_frame_fixture.hpp"
#include "grads_reader.hpp"
#include "message_streams.hpp"
#include "nc_value.hpp"
#include "product_checks.hpp"
#include "run_program.hpp"

using namespace tevanor;
using test::kUndef;

namespace {

// Width of the descriptor's blank lines, which the expected descriptor text checks space for
// space.
const std::string kBlank(54, ' ');

// A 41 x 31 A-grid at 0.1 degrees about (-60, 20); the swath grid of 6
// degrees: 61 x 49 points from (-63, 17.6). The wind rotation is replaced
// by a quarter turn (cosa 0, sina 1), so the earth-relative wind is
// (-v10, u10).
struct SwathCase {
  test::SyntheticFrame f{41, 31, 1, 0.1f, 0.1f, -60.0f, 20.0f};
  SwathState state;

  // The added frame number makes each frame's pressure exactly 1 mb above the previous frame's at
  // every point, so records of different frames can be told apart.
  static float p0_of(float x, float y, int frame) { return 1000.0f + 2.0f * x + 3.0f * y + frame; }
  static float prc_of(float x, float y) { return 10.0f - x + 0.5f * y; }
  static float u_of(float x, float) { return 3.0f + x; }
  static float v_of(float, float y) { return -2.0f + y; }

  explicit SwathCase(int frame = 0) {
    // 6 / 0.1 = 60 steps gives 61 columns, and 61 * 0.8 = 48.8 rounds to 49 rows, matching the 61
    // x 49 swath grid described above.
    f.config.settings.box_width_d1 = 6.0f;
    f.fill_rotated(f.fields.p0, [frame](float x, float y) { return p0_of(x, y, frame); });
    f.fill_rotated(f.fields.prc, prc_of);
    f.fill_rotated(f.fields.u10, u_of);
    f.fill_rotated(f.fields.v10, v_of);
    // With cosa 0 and sina 1 the rotation in the wind check below gives u10e = 0*u10 - 1*v10 =
    // -v10 and v10e = 0*v10 + 1*u10 = u10.
    f.geometry.cosa.fill(0.0f);
    f.geometry.sina.fill(1.0f);
  }
};

// Holds the product's data file, opened for appended records, and its descriptor. Both are opened
// on construction, ready for the first frame.
struct SwathFiles {
  OutputFile data, descriptor;
  explicit SwathFiles(const test::TempDir& dir)
      : data((dir / "swath_std.dat").string(), FileKind::AppendedRecords),
        descriptor((dir / "swath_std.ctl").string(), FileKind::Descriptor) {
    open();
  }
  // Must be called again before every later frame, since write_swath_product leaves both files
  // closed.
  void open() {
    data.open();
    descriptor.open();
  }
  SwathProductFiles files() { return {data, descriptor}; }
};

using Adjust = std::function<void(SwathCase&, int frame)>;

// Writes `frames` frames into `dir`, giving each frame its own SwathCase so that p0 differs by the
// frame number. The optional `adjust` changes a frame before it is written.
void write_frames(const test::TempDir& dir, int frames, const Adjust& adjust = {}) {
  SwathFiles files(dir);
  for (int frame = 0; frame < frames; ++frame) {
    SwathCase c(frame);
    if (adjust) adjust(c, frame);
    // Frame 0 uses the files opened by the SwathFiles constructor.
    if (frame > 0) files.open();
    write_swath_product(c.f.config, c.f.sizes, c.f.domain, c.f.fields, c.f.geometry, c.state,
                        files.files());
  }
}

// Rotated coordinates of swath point (I, J) of the 61 x 49 grid.
std::pair<float, float> swath_rotated(int I, int J) {
  // Columns start at -63 and rows at 17.6, both 0.1 apart, so point (31, 25) is (-60, 20), the
  // rotation centre, which maps to rotated (0, 0).
  float lon = -63.0f + 0.1f * static_cast<float>(I - 1);
  float lat = 17.6f + 0.1f * static_cast<float>(J - 1);
  float rlon = 0.0f, rlat = 0.0f;
  convert_latlon(kEarthToRotated, lon, lat, rlon, rlat, -60.0f, 20.0f);
  return {rlon, rlat};
}

// Inside the margin-1 window of the 41 x 31 grid centred on 0: rotated
// -1.9 <= x < 1.9 and -1.4 <= y < 1.4, kept clear of the bounds' rounding.
enum class Where { Inside, Outside, Edge };
// Points within kClear of a window bound count as Edge and are skipped by the callers, because
// rounding in the coordinate conversion could put them on either side.
Where where(float x, float y) {
  constexpr float kClear = 1e-3f;
  const bool in = x >= -1.9f + kClear && x < 1.9f - kClear && y >= -1.4f + kClear &&
                  y < 1.4f - kClear;
  const bool out = x < -1.9f - kClear || x >= 1.9f + kClear || y < -1.4f - kClear ||
                   y >= 1.4f + kClear;
  return in ? Where::Inside : out ? Where::Outside : Where::Edge;
}

TEST(SwathProduct, DescriptorLineByLine) {
  test::TempDir dir;
  write_frames(dir, 1);
  const std::vector<std::string> expected = {
      kBlank,
      " DSET    swath_std.dat                                ",
      " TITLE   Moving nest data on standard latlon grid     ",
      " OPTIONS sequential big_endian                        ",
      " UNDEF   0.10E+26",
      kBlank,
      " XDEF     61   LINEAR  -63.00000    0.10000",
      " YDEF     49   LINEAR   17.60000    0.10000",
      " ZDEF      1   LINEAR          1          1 ",
      " TDEF      2   LINEAR   00:00Z01JAN0001  1yr",
      kBlank,
      " VARS  4",
      " p0        0   0    mean sea-level pressure (mb)      ",
      " prc       0   0    accumulated precipitation (mm)    ",
      " u10       0   0    10m zonal wind comp (m/s)         ",
      " v10       0   0    10m meridional wind (m/s)         ",
      " ENDVARS                                              ",
      kBlank,
  };
  EXPECT_EQ(test::file_lines(dir / "swath_std.ctl"), expected);
}

// Starts are half the extent from the centre: -60 - 500*0.06/2 = -75 and 20 - 400*0.06/2 = 8. For
// the 6-degree case, -60 - 3 = -63 and 20 - 2.4 = 17.6.
TEST(SwathProduct, SizesFromTheWidthAndThePrecipitationRateLine) {
  // 30 / 0.06 = 500 -> 501; 501 * 0.8 = 400.8 -> 401.
  test::TempDir dir;
  SwathFiles files(dir);
  test::SyntheticFrame f(21, 21, 1, 0.06f, 0.06f, -60.0f, 20.0f);
  f.config.settings.box_width_d1 = 30.0f;
  // With accumulation switched off, the prc variable is described as a precipitation rate in mm/hr
  // rather than an accumulation.
  f.config.settings.accumulate_precip = 0;
  f.config.switches.accumulate_precip = false;
  SwathState state;
  write_swath_product(f.config, f.sizes, f.domain, f.fields, f.geometry, state, files.files());
  EXPECT_EQ(state.nx_sw, 501);
  EXPECT_EQ(state.ny_sw, 401);
  const auto lines = test::file_lines(dir / "swath_std.ctl");
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[6], " XDEF    501   LINEAR  -75.00000    0.06000");
  EXPECT_EQ(lines[7], " YDEF    401   LINEAR    8.00000    0.06000");
  EXPECT_EQ(lines[13], " prc       0   0    precipitation rate (mm/hr)        ");
  EXPECT_FALSE(files.data.is_open());
  EXPECT_FALSE(files.descriptor.is_open());
}

TEST(SwathProduct, RecordsHoldTheDomainAndAreUndefinedElsewhere) {
  test::TempDir dir;
  // A-grid point (20, 15) is one step west and south of the centre point (21, 16), so it sits at
  // rotated (-0.1, -0.1).
  write_frames(dir, 1, [](SwathCase& c, int) { c.f.fields.p0(20, 15) = kUndef; });
  const auto decoded = test::decode_records(dir / "swath_std.dat");
  ASSERT_EQ(decoded.error, "");
  ASSERT_EQ(decoded.records.size(), 4u);
  for (const auto& r : decoded.records) ASSERT_EQ(r.size(), 61u * 49u);

  int inside = 0, outside = 0, undefined_p0 = 0;
  for (int J = 1; J <= 49; ++J) {
    for (int I = 1; I <= 61; ++I) {
      const std::size_t n = static_cast<std::size_t>((J - 1) * 61 + I - 1);
      const auto [x, y] = swath_rotated(I, J);
      const Where w = where(x, y);
      if (w == Where::Edge) continue;
      if (w == Where::Outside) {
        ++outside;
        for (const auto& r : decoded.records) ASSERT_EQ(r[n], kUndef) << I << " " << J;
        continue;
      }
      ++inside;
      // Any swath point whose interpolation draws on the undefined A-grid point is itself
      // undefined. This affects only a small patch around it, hence the 0.35 distance bound and
      // the count limits of 4 to 25.
      if (decoded.records[0][n] == kUndef) {
        ++undefined_p0;  // near the undefined A-grid point (-0.1, -0.1) only
        EXPECT_LT(std::fabs(x + 0.1f), 0.35f) << I << " " << J;
        EXPECT_LT(std::fabs(y + 0.1f), 0.35f) << I << " " << J;
      } else {
        EXPECT_NEAR(decoded.records[0][n], SwathCase::p0_of(x, y, 0), 2e-3);
      }
      EXPECT_NEAR(decoded.records[1][n], SwathCase::prc_of(x, y), 2e-4);
      // Record 2 is the earth-relative zonal wind, which under the quarter turn is -v10. Record 3
      // is u10.
      EXPECT_NEAR(decoded.records[2][n], -SwathCase::v_of(x, y), 2e-4);  // earth-relative
      EXPECT_NEAR(decoded.records[3][n], SwathCase::u_of(x, y), 2e-4);
    }
  }
  EXPECT_GT(inside, 1000);
  EXPECT_GT(outside, 1000);  // west and east of the domain, and beyond it
  EXPECT_GE(undefined_p0, 4);
  EXPECT_LE(undefined_p0, 25);
}

TEST(SwathProduct, EarthRelativeWindAndTheBoxGridOnTheSwathLattice) {
  test::TempDir dir;
  SwathFiles files(dir);
  SwathCase c;
  // Resetting the geometry and rebuilding it restores the real cosa and sina of the rotated grid,
  // in place of the quarter turn.
  c.f.geometry = GridGeometry{};  // the real rotation this time
  c.f.rebuild_geometry();
  write_swath_product(c.f.config, c.f.sizes, c.f.domain, c.f.fields, c.f.geometry, c.state,
                      files.files());
  const GridGeometry& g = c.f.geometry;
  for (int j = 1; j <= 31; ++j)
    for (int i = 1; i <= 41; ++i) {
      // The comparison is exact, so u10e and v10e must come from this very expression with these
      // operands.
      ASSERT_EQ(g.u10e(i, j), g.cosa(i, j) * c.f.fields.u10(i, j) - g.sina(i, j) * c.f.fields.v10(i, j));
      ASSERT_EQ(g.v10e(i, j), g.cosa(i, j) * c.f.fields.v10(i, j) + g.sina(i, j) * c.f.fields.u10(i, j));
    }
  const SwathState& s = c.state;
  // Box column 1 is swath column i_shift + 1 and lies at its longitude.
  EXPECT_NEAR(s.box_lon(1, 1), -63.0f + 0.1f * static_cast<float>(s.i_shift), 1e-4);
  EXPECT_NEAR(s.box_lat(1, 1), 17.6f + 0.1f * static_cast<float>(s.j_shift), 1e-4);
  // The box spans the domain's earth extent.
  EXPECT_LE(s.box_lon(1, 1), s.west + 0.05f + 1e-4f);
  EXPECT_GE(s.box_lon(s.nx_box, 1), s.east - 0.05f - 1e-4f);
  EXPECT_LE(s.box_lat(1, 1), s.south + 0.05f + 1e-4f);
  EXPECT_GE(s.box_lat(1, s.ny_box), s.north - 0.05f - 1e-4f);
  // The box has an odd number of points in each direction.
  EXPECT_EQ(s.nx_box % 2, 1);
  EXPECT_EQ(s.ny_box % 2, 1);
}

TEST(SwathProduct, ADomainOutsideTheSwathGridWritesUndefinedPlanes) {
  test::TempDir dir;
  // The first point 20 degrees east of the centre: the whole domain lies
  // east of the 6-degree swath grid.
  write_frames(dir, 1, [](SwathCase& c, int) {
    // Moving the first point 20 degrees east places the whole domain east of -57, the swath grid's
    // eastern edge.
    c.f.place_first_point(-40.0f, 20.0f);
    c.f.geometry.cosa.fill(1.0f);
  });
  const auto decoded = test::decode_records(dir / "swath_std.dat");
  ASSERT_EQ(decoded.records.size(), 4u);
  // No point falls on the domain, yet all four records are still written, each wholly undefined.
  for (const auto& r : decoded.records)
    for (float v : r) ASSERT_EQ(v, kUndef);
}

TEST(SwathProduct, FramesAppendRecordsAndRewriteTheDescriptor) {
  test::TempDir dir;
  write_frames(dir, 2);
  const auto decoded = test::decode_records(dir / "swath_std.dat");
  ASSERT_EQ(decoded.error, "");
  ASSERT_EQ(decoded.records.size(), 8u);
  // 24 * 61 + 30 is the zero-based offset of swath point (31, 25). Frame 1's record 4 there should
  // exceed frame 0's record 0 by exactly 1 mb.
  const std::size_t centre = static_cast<std::size_t>(24 * 61 + 30);  // swath point (31, 25)
  const auto [x, y] = swath_rotated(31, 25);
  EXPECT_NEAR(decoded.records[0][centre], SwathCase::p0_of(x, y, 0), 2e-3);
  EXPECT_NEAR(decoded.records[4][centre], SwathCase::p0_of(x, y, 1), 2e-3);
  // The descriptor is rewritten rather than extended, so it stays at 18 lines after two frames.
  EXPECT_EQ(test::file_lines(dir / "swath_std.ctl").size(), 18u);
}

// Each spoilt setting must end the process with status 127 and its diagnostic, leaving both files
// byte-identical to those written by the good frame before it.
TEST(SwathProduct, SettingsThatBreakTheProductStopBeforeAnyRecord) {
  struct Case {
    const char* what;
    Adjust spoil;
    const char* diagnostic;
  } cases[] = {
      {"DX 0", [](SwathCase& c, int) { c.f.domain.dx = 0.0f; }, "spacing 0.00000 is not a positive"},
      {"DY NaN", [](SwathCase& c, int) { c.f.domain.dy = std::numeric_limits<float>::quiet_NaN(); },
       "is not a positive finite number"},
      {"negative aspect ratio", [](SwathCase& c, int) { c.f.config.settings.aspect_ratio = -1.0f; },
       "swath grid: a grid of 61 x -59 points is empty"},
      {"tdef 0", [](SwathCase& c, int) { c.f.config.settings.tdef_count = 0; },
       "swath_std.ctl\": TDEF count 0 is outside"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    // A good frame is written first, so the check that nothing more was written compares against
    // files that already hold content.
    write_frames(dir, 1);
    const std::string data = test::read_file(dir / "swath_std.dat");
    const std::string ctl = test::read_file(dir / "swath_std.ctl");
    // Runs in a child because the failing call ends the process.
    const auto result = test::run_in_child([&] {
      SwathFiles files(dir);
      SwathCase s;
      c.spoil(s, 0);
      write_swath_product(s.f.config, s.f.sizes, s.f.domain, s.f.fields, s.f.geometry, s.state,
                          files.files());
    });
    EXPECT_EQ(result.exit_status, 127) << c.what << "\n" << test::describe(result);
    EXPECT_NE(result.err.find(c.diagnostic), std::string::npos) << c.what << ": " << result.err;
    EXPECT_EQ(test::read_file(dir / "swath_std.dat"), data) << c.what;
    EXPECT_EQ(test::read_file(dir / "swath_std.ctl"), ctl) << c.what;
  }
}

// Coordinates known only in the frame that give no box: the frame's four
// records are written, all undefined, so the file keeps whole frames.
TEST(SwathProduct, AFrameWithoutABoxWritesUndefinedRecords) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each spoil damages only frame 1: once with every x coordinate NaN, once with a single far-out
  // coordinate. Both leave the frame without a box.
  const Adjust spoils[] = {
      [nan](SwathCase& c, int frame) { if (frame == 1) c.f.geometry.xx.fill(nan); },
      [](SwathCase& c, int frame) { if (frame == 1) c.f.geometry.xx(1, 1) = -3.0e38f; },
  };
  for (const Adjust& spoil : spoils) {
    test::TempDir dir;
    std::ostringstream err;
    // Captures warnings into err for the check below, then restores the default streams.
    set_message_streams(nullptr, &err);
    write_frames(dir, 2, spoil);
    set_message_streams(nullptr, nullptr);
    EXPECT_NE(err.str().find("tevanor: warning: swath product: the domain's earth coordinates "
                             "give no box on the swath grid in this frame"),
              std::string::npos)
        << err.str();
    const auto decoded = test::decode_records(dir / "swath_std.dat");
    ASSERT_EQ(decoded.error, "");
    ASSERT_EQ(decoded.records.size(), 8u);
    int defined = 0;
    for (int r = 0; r < 4; ++r)
      for (float v : decoded.records[static_cast<std::size_t>(r)]) defined += v != kUndef;
    EXPECT_GT(defined, 1000);  // the sound first frame
    // Frame 1's four records, at offsets 4 to 7, must be wholly undefined, so the file still holds
    // whole frames.
    for (int r = 4; r < 8; ++r)
      for (float v : decoded.records[static_cast<std::size_t>(r)]) ASSERT_EQ(v, kUndef);
  }
}

TEST(SwathProduct, GradsAndCdoReadTheRecordsBack) {
  test::TempDir dir;
  // Three times declared, two stored: reading the third fails.
  write_frames(dir, 2, [](SwathCase& c, int) { c.f.config.settings.tdef_count = 3; });
  const auto decoded = test::decode_records(dir / "swath_std.dat");
  ASSERT_EQ(decoded.records.size(), 8u);
  // Reads the value at swath point (I, J) from a decoded record, using the same I-fastest layout.
  auto value = [&](int record, int I, int J) {
    return static_cast<double>(decoded.records[record][(J - 1) * 61 + I - 1]);
  };
  // Defined points in the middle, the last record of the file, an
  // undefined point (GrADS shows its own undefined value), one time past
  // the last.
  test::expect_grads_values(
      dir, "swath_std.ctl",
      {{"p0", 31, 25, 1, 1}, {"prc", 25, 20, 1, 2}, {"u10", 35, 28, 1, 1}, {"v10", 40, 30, 1, 2},
       {"p0", 1, 1, 1, 1}, {"p0", 31, 25, 1, 3}},
      {value(0, 31, 25), value(5, 25, 20), value(2, 35, 28), value(7, 40, 30), -9.99e8,
       std::nullopt});

  // CDO reads every declared time: the third is not there.
  const auto past = test::cdo_import(dir.path(), "swath_std.ctl", "swath.nc");
  // CDO reads every declared time, so the missing third time makes it fail at timestep 3.
  EXPECT_NE(past.exit_status, 0) << test::describe(past);
  EXPECT_NE(past.err.find("timestep=3"), std::string::npos) << past.err;

  // A fresh directory with the default settings, where the descriptor declares only the stored
  // times, so CDO can import the file.
  test::TempDir two;
  write_frames(two, 2);
  const auto result = test::cdo_import(two.path(), "swath_std.ctl", "swath.nc");
  ASSERT_EQ(result.exit_status, 0) << test::describe(result);
  // time 2, point (40, 30); time 1, point (31, 25).
  EXPECT_EQ(test::nc_value(two / "swath.nc", "v10", {1, 29, 39}), value(7, 40, 30));
  EXPECT_EQ(test::nc_value(two / "swath.nc", "p0", {0, 24, 30}), value(0, 31, 25));
}

}  // namespace
