// Run summary, track record, ATCF records and the two column-description
// files, byte for byte.
#include "storm_records.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "message_streams.hpp"
#include "run_program.hpp"
#include "storm_test_grid.hpp"

namespace tevanor {
namespace {

using storm_test::read_text;
using storm_test::ScratchDir;
using storm_test::write_text;

// The two header lines fcst_track.msg must hold after a write. The "old header" seeded in SetUp is
// gone because that file is rewritten, not appended to.
const std::string kFcstMsg =
    " start_date   hr  min  bad   stormlon  stormlat  MSLP(mb)  Vmax(ms)\n"
    " ----------  ---  ---  ---  ---------  --------  --------  --------\n";

// Each record: one blank, the text padded with blanks to 61 characters.
std::string atcf_columns() {
  // Twenty-two texts: the descriptions of the twenty ATCF columns in column order, with one empty
  // text first and one last.
  const char* texts[] = {
      "",
      "Column  1. Storm basin: AL = Atlantic.",
      "Column  2. Annual cyclone number: 1-99.",
      "Column  3. Model start date: YYYYMMDDHH.",
      "Column  4. Forecast minute: 00-59.",
      "Column  5. Technique: 4 characters.",
      "Column  6. Forecast hour: 0-999.",
      "Column  7. Latitude  (tenths of degree).",
      "Column  8. Longitude (tenths of degree).",
      "Column  9. Maximum 10-meter wind speed (kt).",
      "Column 10. Minimum sea-level pressure  (mb).",
      "Column 11. Storm type: XX = unknown.",
      "Column 12. Wind speed (kt)  of storm radii being shown.",
      "Column 13. Starting quarter of storm radii being shown.",
      "Column 14. Radius (nm) of given wind speed in NE quarter.",
      "Column 15. Radius (nm) of given wind speed in SE quarter.",
      "Column 16. Radius (nm) of given wind speed in SW quarter.",
      "Column 17. Radius (nm) of given wind speed in NW quarter.",
      "Column 18. Pressure (mb) of outermost closed isobar.",
      "Column 19. Radius (nm) of outermost closed isobar.",
      "Column 20. Radius (nm) of max 10-meter wind speed.",
      "",
  };
  std::string all;
  for (const char* t : texts) {
    std::string line = std::string(" ") + t;
    // The leading blank plus the text are padded out to 62 characters. The empty first and last
    // texts therefore become 62 blanks before their newline.
    line.resize(62, ' ');
    all += line + "\n";
  }
  return all;
}

// Each test gets a scratch directory whose four track files already hold old content and are open.
// Messages are captured in two string streams, and the grid is 9 x 9 x 42, centred at -75, 24.
class StormRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Output and error messages go to out_ and err_ so the tests can compare the printed summary.
    // TearDown sets both back to null before these streams are destroyed with the fixture.
    set_message_streams(&out_, &err_);
    // Old content: the .msg files are replaced, the .txt files appended to.
    write_text(dir.file("fcst_track.msg"), "old header\n");
    write_text(dir.file("fcst_track.txt"), "earlier track line\n");
    write_text(dir.file("atcf_track.msg"), "old columns\n");
    write_text(dir.file("atcf_track.txt"), "earlier atcf line\n");
    // The files are opened only after the old content is written. The expectations then show which
    // kind of file drops that content and which keeps it.
    for (OutputFile* f : {&fcst_msg, &fcst_txt, &atcf_msg, &atcf_txt}) f->open();

    config.settings.start_date = 2026091512;
    sizes.nx = 9;
    sizes.ny = 9;
    sizes.nz = 42;
    geometry.xx.resize(9, 9, 0.0f);
    geometry.yy.resize(9, 9, 0.0f);
    // Point (5, 5) is the middle of the 9 x 9 grid, (9 + 1) / 2 in each direction. It and the
    // domain centre both hold -75, 24, so both centre lines of the summary read -75.00000
    // 24.00000.
    geometry.xx(5, 5) = -75.0f;
    geometry.yy(5, 5) = 24.0f;
    domain.cen_lon = -75.0f;
    domain.cen_lat = 24.0f;
    // With a spacing of 0.06 degrees, the summary gives 0.06000 as the A-grid resolution and 0.06
    // x sqrt(2) = 0.08485 as the native E-grid one.
    domain.dx = 0.06f;
    domain.dy = 0.06f;
  }
  void TearDown() override { set_message_streams(nullptr, nullptr); }

  // The braced list fills StormTrackFiles in its field order, the same order that
  // storm_track_files returns at the end of this file.
  void write() {
    write_storm_records(config, sizes, domain, frame, geometry, fix,
                        {fcst_msg, fcst_txt, atcf_msg, atcf_txt});
  }

  // dir is declared before the four files because members are built in declaration order and the
  // files' initialisers call dir.file.
  ScratchDir dir;
  OutputFile fcst_msg{dir.file("fcst_track.msg"), FileKind::RewrittenText};
  OutputFile fcst_txt{dir.file("fcst_track.txt"), FileKind::AppendedText};
  OutputFile atcf_msg{dir.file("atcf_track.msg"), FileKind::RewrittenText};
  OutputFile atcf_txt{dir.file("atcf_track.txt"), FileKind::AppendedText};
  std::ostringstream out_, err_;

  // These inputs are default-constructed. SetUp and each test set only the fields the output
  // depends on.
  RunConfig config;
  GridSizes sizes;
  DomainAttributes domain;
  FrameScalars frame;
  GridGeometry geometry;
  StormFix fix;
};

TEST_F(StormRecordsTest, WellDefinedNorthernStormWritesThreeAtcfRecords) {
  config.settings.domain_id = 2;
  config.switches.basin_code = "AL";
  config.settings.cyclone_number = "09";
  config.settings.technique = "TEVA";
  // XTIME is in minutes: 90 gives hour 1 and minute 30, as the summary, the track line and the
  // ATCF minute column 30 show.
  frame.xtime = 90.0f;
  // ATCF positions are in tenths of a degree: 25.4 becomes 254N and -76.5 becomes 765W.
  fix.storm_lon = -76.5f;
  fix.storm_lat = 25.4f;
  fix.pmin = 962.37f;
  fix.vmax = 33.125f;
  fix.search_radius = 1.5f;
  fix.pass_count = 3;
  fix.rmw = 55.5f;
  fix.rvt = 61.116f;
  fix.vmax_kt = 64;
  fix.pmin_mb = 962;
  fix.rmw_nm = 30;
  // There is one row per wind threshold: 34, 50 and 64 kt, as column 12 of the records shows. Each
  // row holds the radii of the NE, SE, SW and NW quarters, written to columns 14 to 17.
  fix.wind_radii = {{{120, 110, 80, 95}, {60, 55, 40, 45}, {30, 25, 20, 22}}};
  // In the other tests these are left unset, and their columns come out as 1050 and 0.
  fix.poci = 1008;
  fix.roci = 240;
  // The centre is well defined and vmax_kt of 64 reaches every threshold, so all three rows become
  // ATCF records.
  fix.well_defined = true;

  write();

  EXPECT_EQ(out_.str(),
            "\n"
            " Processing Domain:   2\n"
            " Forecast Hour Min:   1 30\n"
            " Storm Search R (deg) &  Iterations =     1.50000     3\n"
            " Max 10m Wind (m/s) & Min MSLP (mb) =    33.12500   962.37000\n"
            " Radii of Max Wind, Max Avg Vt (km) =    55.50000    61.11600\n"
            " Storm Center by Avg MSLP: lon, lat =   -76.50000    25.40000\n"
            " Processed  Domain Center: lon, lat =   -75.00000    24.00000\n"
            " Origin of  Rotated  Grid: lon, lat =   -75.00000    24.00000\n"
            " Native E-Grid Resolution: lon, lat =     0.08485     0.08485\n"
            " Equiv. A-Grid Resolution: lon, lat =     0.06000     0.06000\n"
            " Equiv. A-Grid Dimensions:  X, Y, Z =         9         9        42\n");
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(read_text(dir.file("fcst_track.msg")), kFcstMsg);
  // The appended track line holds the start date, hour, minute, a 0 flag for a well-defined
  // centre, position, pressure and wind.
  EXPECT_EQ(read_text(dir.file("fcst_track.txt")),
            "earlier track line\n"
            " 2026091512    1  30    0   -76.50000  25.40000   962.370   33.125\n");
  EXPECT_EQ(read_text(dir.file("atcf_track.txt")),
            "earlier atcf line\n"
            "AL, 09, 2026091512, 30, TEVA,   1, 254N,  765W,  64,  962, XX,  34, NEQ,"
            "  120,  110,   80,   95, 1008,  240,  30\n"
            "AL, 09, 2026091512, 30, TEVA,   1, 254N,  765W,  64,  962, XX,  50, NEQ,"
            "   60,   55,   40,   45, 1008,  240,  30\n"
            "AL, 09, 2026091512, 30, TEVA,   1, 254N,  765W,  64,  962, XX,  64, NEQ,"
            "   30,   25,   20,   22, 1008,  240,  30\n");
  EXPECT_EQ(read_text(dir.file("atcf_track.msg")), atcf_columns());
  // write_storm_records leaves every file it was given closed.
  for (OutputFile* f : {&fcst_msg, &fcst_txt, &atcf_msg, &atcf_txt}) EXPECT_FALSE(f->is_open());
}

TEST_F(StormRecordsTest, SouthernEasternStormAtTheInitialTime) {
  // lat10 = nint(-152.5) = -153 and lon10 = nint(0 - 1700) = -1700 stand
  // before the fixed hemisphere letters; minute 0 gives 00; 50 kt adds the
  // second record only.
  config.settings.domain_id = 1;
  config.switches.basin_code = "XX";
  // The cyclone number is copied as given into column 2, trailing blank included.
  config.settings.cyclone_number = "7 ";
  config.settings.technique = "TST1";
  sizes.nx = 431;
  sizes.ny = 433;
  geometry.xx.resize(431, 433, 0.0f);
  geometry.yy.resize(431, 433, 0.0f);
  // (216, 217) is the middle point of the 431 x 433 grid, (n + 1) / 2 in each direction.
  geometry.xx(216, 217) = 168.5f;
  geometry.yy(216, 217) = -14.0f;
  domain.cen_lon = 168.5f;
  domain.cen_lat = -14.0f;
  // The native E-grid resolution line shows 0.18 x sqrt(2) = 0.25456.
  domain.dx = 0.18f;
  domain.dy = 0.18f;
  frame.xtime = 0.0f;
  fix.storm_lon = 170.0f;
  fix.storm_lat = -15.25f;
  fix.pmin = 985.0f;
  fix.vmax = 26.0f;
  // rmw, rmw_nm, roci, search radius and pass count stay at zero. So the summary prints 0.00000
  // and 0, and the last two ATCF columns print 0.
  fix.rvt = 92.6f;
  fix.vmax_kt = 50;
  fix.pmin_mb = 985;
  fix.wind_radii = {{{150, 140, 130, 120}, {40, 30, 20, 10}, {0, 0, 0, 0}}};
  fix.well_defined = true;

  write();

  EXPECT_EQ(out_.str(),
            "\n"
            " Processing Domain:   1\n"
            " Forecast Hour Min:   0  0\n"
            " Storm Search R (deg) &  Iterations =     0.00000     0\n"
            " Max 10m Wind (m/s) & Min MSLP (mb) =    26.00000   985.00000\n"
            " Radii of Max Wind, Max Avg Vt (km) =     0.00000    92.60000\n"
            " Storm Center by Avg MSLP: lon, lat =   170.00000   -15.25000\n"
            " Processed  Domain Center: lon, lat =   168.50000   -14.00000\n"
            " Origin of  Rotated  Grid: lon, lat =   168.50000   -14.00000\n"
            " Native E-Grid Resolution: lon, lat =     0.25456     0.25456\n"
            " Equiv. A-Grid Resolution: lon, lat =     0.18000     0.18000\n"
            " Equiv. A-Grid Dimensions:  X, Y, Z =       431       433        42\n");
  EXPECT_EQ(read_text(dir.file("fcst_track.txt")),
            "earlier track line\n"
            " 2026091512    0   0    0   170.00000 -15.25000   985.000   26.000\n");
  EXPECT_EQ(read_text(dir.file("atcf_track.txt")),
            "earlier atcf line\n"
            "XX, 7 , 2026091512, 00, TST1,   0,-153N,-1700W,  50,  985, XX,  34, NEQ,"
            "  150,  140,  130,  120, 1050,    0,   0\n"
            "XX, 7 , 2026091512, 00, TST1,   0,-153N,-1700W,  50,  985, XX,  50, NEQ,"
            "   40,   30,   20,   10, 1050,    0,   0\n");
}

TEST_F(StormRecordsTest, CentreNotWellDefinedGetsTheNoticeAndNoAtcfRecord) {
  // XTIME 4322.5 rounds to minute 4323: hour 72, minute 3.
  config.settings.domain_id = 3;
  frame.xtime = 4322.5f;
  fix.storm_lon = -60.125f;
  fix.storm_lat = 10.5f;
  fix.pmin = 1009.875f;
  fix.vmax = 12.25f;
  fix.search_radius = 3.0f;
  fix.pass_count = 11;
  fix.vmax_kt = 24;
  // Without a well-defined centre, the summary gains the notice line and the track line's flag
  // becomes 1. No ATCF record is appended, yet atcf_track.msg is still rewritten with the column
  // descriptions.
  fix.well_defined = false;

  write();

  EXPECT_EQ(out_.str(),
            "\n"
            " Processing Domain:   3\n"
            " Forecast Hour Min:  72  3\n"
            " Storm Center is NOT well defined !\n"
            " Storm Search R (deg) &  Iterations =     3.00000    11\n"
            " Max 10m Wind (m/s) & Min MSLP (mb) =    12.25000  1009.87500\n"
            " Radii of Max Wind, Max Avg Vt (km) =     0.00000     0.00000\n"
            " Storm Center by Avg MSLP: lon, lat =   -60.12500    10.50000\n"
            " Processed  Domain Center: lon, lat =   -75.00000    24.00000\n"
            " Origin of  Rotated  Grid: lon, lat =   -75.00000    24.00000\n"
            " Native E-Grid Resolution: lon, lat =     0.08485     0.08485\n"
            " Equiv. A-Grid Resolution: lon, lat =     0.06000     0.06000\n"
            " Equiv. A-Grid Dimensions:  X, Y, Z =         9         9        42\n");
  EXPECT_EQ(read_text(dir.file("fcst_track.msg")), kFcstMsg);
  EXPECT_EQ(read_text(dir.file("fcst_track.txt")),
            "earlier track line\n"
            " 2026091512   72   3    1   -60.12500  10.50000  1009.875   12.250\n");
  // Only the seeded line remains, since nothing was appended.
  EXPECT_EQ(read_text(dir.file("atcf_track.txt")), "earlier atcf line\n");
  EXPECT_EQ(read_text(dir.file("atcf_track.msg")), atcf_columns());
  for (OutputFile* f : {&fcst_msg, &fcst_txt, &atcf_msg, &atcf_txt}) EXPECT_FALSE(f->is_open());
}

// The narrowest columns of the minimum pressure and the maximum wind are
// the ATCF records' five of whole mb and four of whole kt: at their limits
// every column holds its value.
TEST_F(StormRecordsTest, StormAtTheColumnsLimitsIsWrittenWithoutAsterisks) {
  config.switches.basin_code = "AL";
  config.settings.cyclone_number = "09";
  config.settings.technique = "TEVA";
  fix.storm_lon = -76.5f;
  fix.storm_lat = 25.4f;
  // 99999.49 is the largest pressure that check_record_values takes, because it rounds to 99999.
  // As a float it prints as 99999.49219, and 5144.18 prints as 5144.18018.
  fix.pmin = 99999.49f;
  fix.vmax = 5144.18f;
  fix.pmin_mb = 99999;
  fix.vmax_kt = 9999;
  fix.well_defined = true;

  write();

  EXPECT_NE(out_.str().find(" Max 10m Wind (m/s) & Min MSLP (mb) =  5144.18018 99999.49219\n"),
            std::string::npos)
      << out_.str();
  EXPECT_EQ(read_text(dir.file("fcst_track.txt")),
            "earlier track line\n"
            " 2026091512    0   0    0   -76.50000  25.40000 99999.492 5144.180\n");
  const std::string atcf = read_text(dir.file("atcf_track.txt"));
  // "earlier atcf line\n" is 18 characters long. Searching for a newline from offset 18 therefore
  // stops at the end of the first new record, and only that record is compared.
  EXPECT_EQ(atcf.substr(0, atcf.find('\n', 18) + 1),
            "earlier atcf line\n"
            "AL, 09, 2026091512, 00, TEVA,   0, 254N,  765W,9999,99999, XX,  34, NEQ,"
            "    0,    0,    0,    0, 1050,    0,   0\n");
}

// check_record_values runs in a child process because a rejected value ends the run with exit
// status 1 and its message on standard error. An accepted value returns with nothing written.
TEST(StormRecordValuesTest, ValuesBeyondTheColumnsStopTheRunNamingThem) {
  // This is the common tail of the pressure message. Each case puts the value in front of it as
  // printed, such as 1e+30 or nan.
  const std::string pressure =
      " mb) is a value the records' pressure columns cannot hold: a frame's minimum pressure "
      "lies in -9999..99999 mb (rounded to whole mb, as the ATCF records write it)\n";
  const std::string wind =
      " m/s) is a value the records' wind columns cannot hold: a frame's maximum wind lies in "
      "0..9999 kt (rounded to whole kt, as the ATCF records write it: below 5144.19 m/s)\n";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The cases pair up across the rounding edge. -9999.49 rounds to -9999 and is taken, while
  // -9999.5 rounds away from zero to -10000 and is refused; 99999.49 and 99999.5 behave the same
  // way.
  const struct {
    float pmin, vmax;
    std::string err;  // empty: taken
  } cases[] = {
      {99999.49f, 5144.18f, ""},
      {-9999.49f, 0.0f, ""},
      {99999.5f, 50.0f, "tevanor: the storm's minimum pressure (99999.5" + pressure},
      {-9999.5f, 50.0f, "tevanor: the storm's minimum pressure (-9999.5" + pressure},
      {1e30f, 50.0f, "tevanor: the storm's minimum pressure (1e+30" + pressure},
      {nan, 50.0f, "tevanor: the storm's minimum pressure (nan" + pressure},
      {980.0f, 5144.19f, "tevanor: the storm's maximum wind (5144.19" + wind},
      {980.0f, inf, "tevanor: the storm's maximum wind (inf" + wind},
      {980.0f, nan, "tevanor: the storm's maximum wind (nan" + wind},
  };
  for (const auto& c : cases) {
    // Any failure is labelled with the expected message, which is empty for the accepted cases.
    SCOPED_TRACE(c.err);
    StormFix fix;
    fix.pmin = c.pmin;
    fix.vmax = c.vmax;
    const auto r = test::run_in_child([&] { check_record_values(fix); });
    // describe(r) adds the child's outcome to a failure message.
    EXPECT_EQ(r.exit_status, c.err.empty() ? test::kChildReturned : 1) << test::describe(r);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(ForecastTimeTest, RoundsMinutesHalfAwayFromZero) {
  struct Case {
    float xtime;
    int hour, minute;
  };
  // Minutes are rounded half away from zero before the split, so 59.5 becomes 60: hour 1, minute
  // 0. -90 gives -1 and -30, with both parts keeping the sign.
  const Case cases[] = {{90.0f, 1, 30}, {0.0f, 0, 0}, {59.5f, 1, 0}, {-90.0f, -1, -30}};
  for (const Case& c : cases) {
    const ForecastTime t = forecast_time(c.xtime);
    EXPECT_EQ(t.hour, c.hour) << c.xtime;
    EXPECT_EQ(t.minute, c.minute) << c.xtime;
  }
}

}  // namespace
}  // namespace tevanor

namespace tevanor {
namespace {

// Even when built from default RunSwitches, the set yields the four track files under their fixed
// names.
TEST(StormTrackFilesTest, TakesTheFourTrackFilesOfTheSet) {
  OutputFileSet set{RunSwitches{}};
  const StormTrackFiles files = storm_track_files(set);
  EXPECT_EQ(files.fcst_msg.name(), "fcst_track.msg");
  EXPECT_EQ(files.fcst_txt.name(), "fcst_track.txt");
  EXPECT_EQ(files.atcf_msg.name(), "atcf_track.msg");
  EXPECT_EQ(files.atcf_txt.name(), "atcf_track.txt");
}

}  // namespace
}  // namespace tevanor
