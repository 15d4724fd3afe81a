// Storm centre search: the fix at the initial time, the first-guess move,
// the centroid passes and the choice between radii, the window test, the
// "storm_center" file, and positions that map outside the grid.
#include "storm_centre.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

TEST_F(StormCentreTest, InitialPositionOutsideTheGridIsLimitedToTheWindow) {
  start_at(-20, 90, 0.0f);
  const StormCenterRecord before = read_storm_center(centre_file);

  search(0.0f);

  EXPECT_EQ(fix.storm_i, 4);
  EXPECT_EQ(fix.storm_j, kN - 3);
  EXPECT_EQ(fix.storm_lat, before.lat);
  EXPECT_EQ(fix.storm_lon, before.lon);
  EXPECT_FALSE(fix.well_defined);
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

// A "storm_center" that cannot give three numbers ends the run with exit
// status 127 and is left as it was.
TEST_F(StormCentreTest, UnreadableStormCenterEndsTheRun) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
  };
  const Case cases[] = {{"missing", nullptr},
                        {"empty", ""},
                        {"short", "25.4 -76.5\n"},
                        {"not a number", "25.4 west 0\n"},
                        {"null value", "25.4,,0\n"}};
  for (const Case& c : cases) {
    std::remove(centre_file.c_str());
    if (c.content) write_text(centre_file, c.content);
    EXPECT_EXIT(search(60.0f), ::testing::ExitedWithCode(127), "storm_center") << c.name;
    if (c.content)
      EXPECT_EQ(read_text(centre_file), c.content) << c.name;
    else
      EXPECT_FALSE(std::filesystem::exists(centre_file));
  }
}

}  // namespace
}  // namespace tevanor
