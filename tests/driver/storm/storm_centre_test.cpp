// Storm centre search: the fix at the initial time, the first-guess move,
// the centroid passes and the choice between radii, the window test, the
// "storm_center" file, and positions that map outside the grid.
#include "storm_centre.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <sys/stat.h>

#include <charconv>
#include <filesystem>
#include <functional>
#include <sstream>

#include "bounded_child.hpp"
#include "message_streams.hpp"
#include "storm_test_grid.hpp"

namespace tevanor {
namespace {

using storm_test::kFlatPressure;
using storm_test::read_text;
using storm_test::ScratchDir;
using storm_test::StormTestGrid;
using storm_test::write_text;

// 81 x 81 points 0.25 degrees apart: the usable window is 4..78, the domain
// centre (41, 41), and a well-defined centre lies within 31 points of it
// (37 points of room less nint(1.5 / 0.25) = 6).
constexpr int kN = 81;
constexpr float kSpacing = 0.25f;

class StormCentreTest : public ::testing::Test {
 protected:
  StormTestGrid grid{kN, kN, kSpacing};
  ScratchDir dir;
  std::string centre_file = dir.file("storm_center");
  StormFix fix;

  // Writes "storm_center" with the earth position of grid indices (fi, fj).
  void start_at(double fi, double fj, float minutes) {
    float lon = 0, lat = 0;
    grid.earth_position(fi, fj, lon, lat);
    write_text(centre_file, std::to_string(lat) + " " + std::to_string(lon) + " " +
                                std::to_string(minutes) + "\n");
  }

  void search(float xtime) {
    grid.frame.xtime = xtime;
    search_storm_centre(grid.sizes, grid.domain, grid.frame, grid.fields, grid.geometry, fix,
                        centre_file);
  }

  // A Gaussian low of `depth` mb and e-folding radius `radius` degrees
  // about fractional grid indices (fi, fj).
  void add_low(double fi, double fj, float depth, float radius) {
    for (int j = 1; j <= kN; ++j)
      for (int i = 1; i <= kN; ++i) {
        const double di = (i - fi) * kSpacing, dj = (j - fj) * kSpacing;
        const double r2 = (di * di + dj * dj) / (radius * radius);
        grid.fields.p0(i, j) -= static_cast<float>(depth * std::exp(-r2));
      }
  }
};

TEST_F(StormCentreTest, InitialTimeKeepsTheFilePositionAndRewritesIt) {
  // Values separated by a comma and a line end, as free-format input allows.
  write_text(centre_file, "25.4,\n  -76.5 0.\n");
  fix.search_radius = 2.5f;  // left from an earlier frame
  fix.pass_count = 4;

  // The nearest grid point of the position, found by brute force.
  int ni = 0, nj = 0;
  double best = 1e30;
  for (int j = 1; j <= kN; ++j)
    for (int i = 1; i <= kN; ++i) {
      const double dlon = (grid.geometry.xx(i, j) + 76.5) * std::cos(25.4 * M_PI / 180);
      const double dlat = grid.geometry.yy(i, j) - 25.4;
      if (dlon * dlon + dlat * dlat < best) {
        best = dlon * dlon + dlat * dlat;
        ni = i;
        nj = j;
      }
    }
  // A dip 6 points (1.5 degrees) away counts for pmin, a deeper one 9
  // points (2.25 degrees) away does not.
  grid.fields.p0(ni + 6, nj) = 990.0f;
  grid.fields.p0(ni, nj - 9) = 980.0f;

  search(0.0f);

  EXPECT_EQ(fix.storm_i, ni);
  EXPECT_EQ(fix.storm_j, nj);
  EXPECT_EQ(fix.storm_lat, 25.4f);
  EXPECT_EQ(fix.storm_lon, -76.5f);
  EXPECT_EQ(fix.pmin, 990.0f);
  EXPECT_EQ(fix.search_radius, 2.5f);
  EXPECT_EQ(fix.pass_count, 4);
  EXPECT_TRUE(fix.well_defined);
  // One free-format record: the record blank, then three 15-column reals
  // (11 columns right-justified and 4 blanks) after separating blanks.
  EXPECT_EQ(read_text(centre_file),
            "    25.40000    "
            "   -76.50000    "
            "    0.000000    \n");
}

TEST_F(StormCentreTest, FindsAVortexPlacedBetweenGridPoints) {
  const double fi = 40.37, fj = 43.71;
  add_low(fi, fj, 40.0f, 1.0f);
  start_at(37, 45, 0.0f);  // about 0.9 degrees from the low

  search(360.0f);

  float lon = 0, lat = 0;
  grid.earth_position(fi, fj, lon, lat);
  EXPECT_EQ(fix.storm_i, 40);
  EXPECT_EQ(fix.storm_j, 44);
  const double dlon = (fix.storm_lon - lon) * std::cos(lat * M_PI / 180);
  EXPECT_LT(std::hypot(dlon, fix.storm_lat - lat), 0.5 * kSpacing);
  EXPECT_GT(fix.pass_count, 0);
  EXPECT_NEAR(fix.pmin, kFlatPressure - 40.0f, 2.0f);
  EXPECT_TRUE(fix.well_defined);

  // The file now holds the new fix and the frame's minutes.
  StormCenterRecord written = read_storm_center(centre_file);
  EXPECT_NEAR(written.lat, fix.storm_lat, 1e-4);
  EXPECT_NEAR(written.lon, fix.storm_lon, 1e-4);
  EXPECT_EQ(written.xtime, 360.0f);
}

TEST_F(StormCentreTest, FirstGuessMovesWithTheMeanWind) {
  // 20 m/s east and 10 m/s south for an hour: 72 km and 36 km, that is
  // nint(2.59) = 3 columns and nint(-1.29) = -1 row of 27.8 km.
  grid.fields.u10.fill(20.0f);
  grid.fields.v10.fill(-10.0f);
  start_at(41, 41, 60.0f);
  fix.search_radius = 2.5f;
  fix.pass_count = 4;

  search(120.0f);

  // A flat pressure field gives no centroid weight: the moved first guess
  // is the fix, from the first radius without a pass.
  EXPECT_EQ(fix.storm_i, 44);
  EXPECT_EQ(fix.storm_j, 40);
  EXPECT_EQ(fix.storm_lon, grid.geometry.xx(44, 40));
  EXPECT_EQ(fix.storm_lat, grid.geometry.yy(44, 40));
  EXPECT_EQ(fix.search_radius, 1.0f);
  EXPECT_EQ(fix.pass_count, 0);
  EXPECT_EQ(fix.pmin, kFlatPressure);
}

TEST_F(StormCentreTest, SymmetricLowOnTheFirstGuessKeepsTheFirstRadius) {
  // A shallow low on the first guess and a deeper one 2.3 degrees away:
  // radius 1.0 stays on the guess without a pass; the larger radii drift
  // to the deeper low and are not closer to the guess.
  add_low(41, 41, 10.0f, 0.5f);
  add_low(41 + 9.2, 41, 40.0f, 0.3f);
  start_at(41, 41, 0.0f);

  search(60.0f);

  EXPECT_EQ(fix.storm_i, 41);
  EXPECT_EQ(fix.storm_j, 41);
  EXPECT_EQ(fix.search_radius, 1.0f);
  EXPECT_EQ(fix.pass_count, 0);
  EXPECT_EQ(fix.pmin, grid.fields.p0(41, 41));
}

TEST_F(StormCentreTest, ElevenMovingPassesEndTheFirstRadius) {
  // Pressure rising 0.5 mb per column: within radius 1.0 (4 points) the
  // weights 1.6, 1.1, 0.6, 0.1 lie on 1, 5, 7, 7 points of the columns 4
  // to 1 west of the centre, so every pass moves nint(-32 / 12) = -3
  // columns. Larger radii keep moving west, away from the guess.
  for (int j = 1; j <= kN; ++j)
    for (int i = 1; i <= kN; ++i) grid.fields.p0(i, j) = 1000.0f + 0.5f * static_cast<float>(i);
  start_at(70, 41, 0.0f);

  search(60.0f);

  EXPECT_EQ(fix.search_radius, 1.0f);
  EXPECT_EQ(fix.pass_count, 11);
  EXPECT_EQ(fix.storm_i, 70 - 33);
  EXPECT_EQ(fix.storm_j, 41);
  // pmin is that of the eleventh pass, about the centre of the tenth.
  EXPECT_EQ(fix.pmin, grid.fields.p0(70 - 30 - 4, 41));
}

TEST_F(StormCentreTest, WindowTestNeedsOneAndAHalfDegreesOfRoom) {
  struct Case {
    int i, j;
    bool well_defined;
  };
  const Case cases[] = {{10, 41, true}, {9, 41, false}, {72, 41, true},
                        {73, 41, false}, {41, 72, true}, {41, 73, false}};
  for (const Case& c : cases) {
    start_at(c.i, c.j, 0.0f);
    search(0.0f);
    EXPECT_EQ(fix.storm_i, c.i);
    EXPECT_EQ(fix.well_defined, c.well_defined) << "i " << c.i << " j " << c.j;
  }
}

// The minimum pressure at the initial time is taken over the points within
// 2 degrees (8 points) of the centre: a dip exactly on the circle counts,
// on every side, and one just beyond it does not.
TEST_F(StormCentreTest, MinimumPressureCircleEndsExactlyAtItsRadius) {
  struct Case {
    int di, dj;  // points from the centre
    bool counted;
  };
  const Case cases[] = {{8, 0, true},   {-8, 0, true},  {0, 8, true},   {0, -8, true},
                        {8, 1, false},  {-8, -1, false}, {1, 8, false},  {0, 9, false},
                        {6, 5, true},   {-6, -5, true}, {6, 6, false},  {-5, 6, true},
                        {-7, 4, false}, {7, -3, true},  {0, 0, true}};
  for (const Case& c : cases) {
    grid.fields.p0.fill(kFlatPressure);
    grid.fields.p0(41 + c.di, 41 + c.dj) = 990.0f;
    start_at(41, 41, 0.0f);
    search(0.0f);
    ASSERT_EQ(fix.storm_i, 41);
    ASSERT_EQ(fix.storm_j, 41);
    EXPECT_EQ(fix.pmin, c.counted ? 990.0f : kFlatPressure) << c.di << " " << c.dj;
  }
}

// Two zeros of opposite sign as the lowest pressure: the first met, row
// after row from the south and west to east in a row, is the minimum.
TEST_F(StormCentreTest, MinimumPressureBetweenSignedZerosIsTheFirstMet) {
  struct Case {
    int first_di, first_dj, second_di, second_dj;
  };
  const Case cases[] = {{-1, 3, 2, 3}, {-6, -2, 5, -2}, {3, -5, -3, 4}};
  for (const Case& c : cases)
    for (const float first : {-0.0f, 0.0f}) {
      grid.fields.p0.fill(kFlatPressure);
      grid.fields.p0(41 + c.first_di, 41 + c.first_dj) = first;
      grid.fields.p0(41 + c.second_di, 41 + c.second_dj) = -first;
      start_at(41, 41, 0.0f);
      search(0.0f);
      EXPECT_EQ(fix.pmin, 0.0f);
      EXPECT_EQ(std::signbit(fix.pmin), std::signbit(first))
          << c.first_di << " " << c.first_dj << " first " << first;
    }
}

// An undefined pressure within the circles, where the pressure is above
// the centroid threshold, is not passed over as a point of no weight: it
// makes the mean of every pass whose circle holds it undefined, so the
// passes never settle on the low.
TEST_F(StormCentreTest, UndefinedPressureInACentroidCircleIsNotPassedOver) {
  add_low(41, 41, 20.0f, 1.0f);
  start_at(41, 41, 0.0f);
  search(60.0f);
  ASSERT_EQ(fix.storm_i, 41);
  ASSERT_EQ(fix.storm_j, 41);

  grid.fields.p0(41, 45) = std::nanf("");  // 1 degree north, on the first circle
  start_at(41, 41, 0.0f);
  search(60.0f);
  EXPECT_FALSE(fix.storm_i == 41 && fix.storm_j == 41);
  EXPECT_EQ(fix.pass_count, 11);
}

// Positions off the grid never make the search read outside its arrays.

// The shortest text that reads back as the value.
std::string shortest(float value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Said on the error stream in one line; the track keeps the file's position.
TEST_F(StormCentreTest, InitialPositionOutsideTheGridIsLimitedToTheWindow) {
  float lon = 0, lat = 0;
  grid.earth_position(-20, 90, lon, lat);
  write_text(centre_file, shortest(lat) + " " + shortest(lon) + " 0\n");
  std::ostringstream err;
  set_message_streams(nullptr, &err);
  search(0.0f);
  set_message_streams(nullptr, nullptr);

  EXPECT_EQ(fix.storm_i, 4);
  EXPECT_EQ(fix.storm_j, kN - 3);
  EXPECT_EQ(fix.storm_lat, lat);
  EXPECT_EQ(fix.storm_lon, lon);
  EXPECT_FALSE(fix.well_defined);
  EXPECT_EQ(err.str(), "tevanor: warning: the first guess of \"storm_center\" (latitude " +
                           shortest(lat) + ", longitude " + shortest(lon) +
                           ") lies outside the domain's usable window at the initial time: the "
                           "storm's fields are read at the window's nearest point (column 4, row "
                           "78), and the track keeps the first guess\n");

  // Inside the window nothing is said.
  start_at(41, 41, 0.0f);
  set_message_streams(nullptr, &err);
  err.str("");
  search(0.0f);
  set_message_streams(nullptr, nullptr);
  EXPECT_EQ(err.str(), "");
}

TEST_F(StormCentreTest, MeanWindBoxEastOfTheWindowUsesTheEdgeColumn) {
  // The previous centre maps to column 111, 30 beyond the grid; the mean
  // wind box (18 columns for 600 minutes) lies wholly east of the window
  // and shrinks to its edge column 78, where the wind blows at 30 m/s
  // from the east: nint(-30 * 36000 / 27799.6) = -39 columns.
  for (int j = 1; j <= kN; ++j) grid.fields.u10(kN - 3, j) = -30.0f;
  start_at(111, 41, 0.0f);

  search(600.0f);

  EXPECT_EQ(fix.storm_i, 72);
  EXPECT_EQ(fix.storm_j, 41);
}

TEST_F(StormCentreTest, RowNorthOfTheGridIsLimitedAfterTheInitialTime) {
  start_at(41, kN + 15, 0.0f);
  search(60.0f);
  EXPECT_EQ(fix.storm_i, 41);
  EXPECT_EQ(fix.storm_j, kN - 3);
  EXPECT_FALSE(fix.well_defined);
}

TEST_F(StormCentreTest, NegativeElapsedTimeStaysInTheWindow) {
  grid.fields.u10.fill(15.0f);
  start_at(41, 41, 100000.0f);
  search(60.0f);
  EXPECT_GE(fix.storm_i, 4);
  EXPECT_LE(fix.storm_i, kN - 3);
}

TEST(StormCentreGridTest, GridWithoutAUsableWindowStopsTheRun) {
  StormTestGrid small(6, 9, kSpacing);
  StormFix fix;
  EXPECT_EXIT(locate_storm_centre({25.0f, -75.0f, 0.0f}, small.sizes, small.domain, small.frame,
                                  small.fields, small.geometry, fix),
              ::testing::ExitedWithCode(1), "too small");
}

// The first line of a child's error stream (under the leak checker a child
// forked beside the search's threads adds lines of its own).
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

// What every refusal of the file's content says after its reason.
constexpr const char* kMustHold =
    "; it must hold the storm's latitude (degrees north), longitude (degrees east) and forecast "
    "minutes, as in \"20.0 -70.0 0\"\n";

// A "storm_center" the search cannot start from ends the run with exit
// status 127 and a message that names it, says what is wrong and what it
// must hold; the file is left as it was, and nothing blocks.
TEST_F(StormCentreTest, StormCenterThatCannotBeUsedEndsTheRun) {
  struct Case {
    const char* content;  // nullptr: no file
    std::string reason;
  };
  const Case cases[] = {
      {nullptr, "does not exist"},
      {"", "is empty"},
      {" \n\t\n", "is empty"},
      {"25.4 -76.5\n", "holds no forecast minutes"},
      {"25.4,,0\n", "holds no longitude"},
      {"25.4 west 0\n", "holds \"west\" as its longitude, which is not a number"},
      {"NaN -76.5 0\n", "holds \"NaN\" as its latitude, which is not a number"},
      {"25.4 -76.5 Inf\n", "holds \"Inf\" as its forecast minutes, which is not a number"},
      {"25.4 -76.5 1e39\n", "holds \"1e39\" as its forecast minutes, a number out of range"},
      {"-91 -76.5 0\n",
       "holds \"-91\" as its latitude, beyond the pole (a latitude lies in -90..90)"},
      {"25.4 400 0\n",
       "holds \"400\" as its longitude, more than a full turn (a longitude lies in -360..360)"},
      {"25.4 -76.5 0 ", "holds more than 4096 bytes"},  // padded below
  };
  for (const Case& c : cases) {
    std::remove(centre_file.c_str());
    std::string content = c.content ? c.content : "";
    if (c.reason == "holds more than 4096 bytes") content.resize(4097, ' ');
    if (c.content) write_text(centre_file, content);
    const auto r = test::run_in_child([&] { read_storm_center(centre_file); });
    EXPECT_EQ(r.exit_status, 127) << test::describe(r);
    EXPECT_EQ(first_line(r.err), "tevanor: file \"" + centre_file + "\" " + c.reason + kMustHold);
    if (c.content)
      EXPECT_EQ(read_text(centre_file), content) << c.reason;
    else
      EXPECT_FALSE(std::filesystem::exists(centre_file));
  }
}

TEST_F(StormCentreTest, StormCenterThatIsNoRegularFileIsRefusedWithoutBlocking) {
  namespace fs = std::filesystem;
  struct Case {
    std::function<void()> make;
    std::string reason;
  };
  const Case cases[] = {
      {[&] { ASSERT_EQ(::mkfifo(centre_file.c_str(), 0600), 0); },
       "is a named pipe (FIFO), not a regular file"},
      {[&] { fs::create_directory(centre_file); }, "is a directory, not a regular file"},
      {[&] { fs::create_symlink("/dev/zero", centre_file); },
       "is a character device, not a regular file"},
      {[&] { fs::create_symlink(dir.file("gone"), centre_file); },
       "is a symbolic link whose target cannot be reached (No such file or directory)"},
  };
  for (const Case& c : cases) {
    fs::remove_all(centre_file);
    c.make();
    const auto r = test::run_in_child([&] { read_storm_center(centre_file); });
    EXPECT_EQ(r.exit_status, 127) << test::describe(r);
    EXPECT_EQ(first_line(r.err), "tevanor: file \"" + centre_file + "\" " + c.reason + kMustHold);
  }
}

// The rewrite writes the new fix beside the file's target and renames it
// over the target: a directory that does not allow it is refused before
// the search. Run as a user other than root, which such a directory does
// not stop.
TEST_F(StormCentreTest, StormCenterThatCannotBeRewrittenIsRefused) {
  namespace fs = std::filesystem;
  const fs::path base = fs::path(centre_file).parent_path();
  const fs::path targets = base / "targets";
  fs::create_directory(targets);
  write_text((targets / "storm_center").string(), "25.4 -76.5 0\n");
  fs::create_symlink(targets / "storm_center", centre_file);
  fs::permissions(base, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(targets, fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  const std::string target = fs::canonical(targets / "storm_center").string();
  const auto r = test::run_in_child([&] {
    if (test::leave_root()) read_storm_center(centre_file);
  });
  fs::permissions(targets, fs::perms::owner_all);
  EXPECT_EQ(r.exit_status, 127) << test::describe(r);
  EXPECT_EQ(first_line(r.err), "tevanor: file \"" + centre_file + "\" cannot be rewritten: each frame writes "
                   "its fix to \"" + target + ".new\" and renames it over \"" + target +
                   "\", and the directory \"" + fs::path(target).parent_path().string() +
                   "\" does not allow it (Permission denied)\n");
}

TEST_F(StormCentreTest, StormCenterAtTheLimitsIsRead) {
  const struct {
    const char* content;
    StormCenterRecord record;
  } cases[] = {
      {"90 -360 0\n", {90.0f, -360.0f, 0.0f}},
      {"-90,360,-5 and a note\n", {-90.0f, 360.0f, -5.0f}},
      {"  25.40000   -76.50000   180.0000\n", {25.4f, -76.5f, 180.0f}},
  };
  for (const auto& c : cases) {
    write_text(centre_file, c.content);
    const StormCenterRecord r = read_storm_center(centre_file);
    EXPECT_EQ(r.lat, c.record.lat) << c.content;
    EXPECT_EQ(r.lon, c.record.lon) << c.content;
    EXPECT_EQ(r.xtime, c.record.xtime) << c.content;
  }
}

}  // namespace
}  // namespace tevanor
