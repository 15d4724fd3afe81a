// End-to-end value checks of every product: the values tevanor writes at
// chosen points of every record kind, in both frames of the shared run
// (the second frame after the nest has moved, so whatever a product keeps
// from frame to frame is checked too), against values computed from the
// history file by the reference model. Bit for bit where the arithmetic is
// plain; within one unit in the last place where a value passes through a
// library function (sin, cos, exp, log, pow).
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end_run.hpp"
#include "expected_values.hpp"

using namespace tevanor::test;
using namespace tevanor::test::e2e;

namespace {

// The storm fix of both frames, as the storm records of the run give it.
constexpr int kStormI = 28, kStormJ = 33;

// Distance in units in the last place between two floats.
std::int64_t ulps(float a, float b) {
  auto ordered = [](float x) {
    const std::int32_t bits = std::bit_cast<std::int32_t>(x);
    return bits < 0 ? std::int64_t{INT32_MIN} - bits : std::int64_t{bits};
  };
  return std::llabs(ordered(a) - ordered(b));
}

struct Models {
  explicit Models(const Switches& sw) : history(EndToEndRun::get().history()) {
    for (int f = 0; f < history.frames(); ++f) frames.emplace_back(history, f, sw);
  }
  History history;
  std::vector<FrameModel> frames;
};

const Models& all_products_models() {
  static const Models models(Switches{});
  return models;
}

class ProductValues : public ::testing::Test {
 protected:
  // The program treats denormal operands as zero for the whole run; so do
  // the reference computations, and only they.
  void SetUp() override {
    saved_csr_ = _mm_getcsr();
    _mm_setcsr(saved_csr_ | kDenormalsAreZero);
    const EndToEndRun& run = EndToEndRun::get();
    ASSERT_EQ(run.generator().exit_status, 0) << describe(run.generator());
    ASSERT_EQ(run.main().exit_status, 0) << describe(run.main());
  }

  // Compares value `n` (0-based, x fastest) of record `record` of `file`.
  void check(const std::string& file, std::size_t record, std::size_t n, float expected,
             bool exact, const std::string& what, bool swath_only = false) {
    const auto& records = EndToEndRun::get().records(file, swath_only);
    ASSERT_LT(record, records.size()) << file << " " << what;
    ASSERT_LT(n, records[record].size()) << file << " " << what;
    const float actual = records[record][n];
    ++checked_;
    if (expected != kUndef) ++defined_;
    if (exact)
      EXPECT_EQ(std::bit_cast<std::uint32_t>(actual), std::bit_cast<std::uint32_t>(expected))
          << file << " " << what << ": " << actual << " expected " << expected;
    else
      EXPECT_LE(ulps(actual, expected), 1)
          << file << " " << what << ": " << actual << " expected " << expected;
  }

  void TearDown() override {
    _mm_setcsr(saved_csr_);
    // Most points checked hold values, not the undefined value.
    EXPECT_GT(defined_, checked_ / 4) << defined_ << " of " << checked_ << " defined";
  }

  static constexpr unsigned kDenormalsAreZero = 0x0040;  // MXCSR bit 6
  unsigned saved_csr_ = 0;
  int checked_ = 0, defined_ = 0;
};

std::string where(int frame, int i, int j, const char* name, int level = 0) {
  std::ostringstream s;
  s << "frame " << frame + 1 << " " << name;
  if (level > 0) s << " level " << level;
  s << " at (" << i << "," << j << ")";
  return s.str();
}

// The surface field stack of the level products, in record order, with
// whether the value of a frame passes through a library function.
struct StackPlane {
  const char* name;
  Field FrameModel::*member;
  bool library_initial, library_later;  // at XTIME 0, after it
};
const StackPlane kStack[22] = {
    {"xx", &FrameModel::xx, true, true},      {"yy", &FrameModel::yy, true, true},
    {"zs", &FrameModel::zs, false, false},    {"sm", &FrameModel::sm, false, false},
    {"z0m", &FrameModel::z0m, false, false},  {"z0t", &FrameModel::z0t, true, false},
    {"uf", &FrameModel::uf, true, false},     {"prc", &FrameModel::prc, false, false},
    {"cwh", &FrameModel::cwh, false, false},  {"qqh", &FrameModel::qqh, false, false},
    {"ps", &FrameModel::ps, false, false},    {"p0", &FrameModel::p0, false, false},
    {"tw", &FrameModel::tw, true, false},     {"qw", &FrameModel::qw, true, false},
    {"ts", &FrameModel::ts, true, true},      {"qs", &FrameModel::qs, false, false},
    {"sst", &FrameModel::sst, false, false},  {"ssq", &FrameModel::ssq, false, false},
    {"t10", &FrameModel::t10, true, true},    {"q10", &FrameModel::q10, true, true},
    {"u10", &FrameModel::u10, true, false},   {"v10", &FrameModel::v10, true, false}};

// A-grid points: the storm centre, the four corners and edges (every
// E-grid placement rule), land in the north-west, the rim, open sea.
struct Point {
  int i, j;
};
const Point kPoints[] = {{28, 33}, {1, 1}, {55, 65}, {1, 40}, {55, 2}, {2, 65},
                         {14, 50}, {3, 30}, {40, 20}, {27, 34}, {33, 58}};

bool library_plane(const StackPlane& p, int frame) {
  return frame == 0 ? p.library_initial : p.library_later;
}

// Planes of the basic product's stack (1-based) made without a library
// function: the history's own fields, the column sums, the sea roughness;
// after the initial time also the history's roughness, friction velocity
// and fluxes.
bool basic_plane_is_plain(int plane, int frame) {
  const bool always = (plane >= 3 && plane <= 5) || (plane >= 8 && plane <= 12) ||
                      (plane >= 16 && plane <= 18);
  const bool later = plane == 6 || plane == 7 || plane == 13 || plane == 14;
  return always || (frame == 1 && later);
}

}  // namespace

TEST_F(ProductValues, SigmaLevelRecordsHoldTheFieldSet) {
  const Models& models = all_products_models();
  struct Level {
    const char* name;
    Field FrameModel::*member;
    bool library;
  };
  const Level levels[11] = {{"uu", &FrameModel::uu, false}, {"vv", &FrameModel::vv, false},
                            {"ww", &FrameModel::ww, false}, {"tt", &FrameModel::tt, false},
                            {"td", &FrameModel::td, true},  {"qt", &FrameModel::qt, true},
                            {"gh", &FrameModel::gh, false}, {"pp", &FrameModel::pp, false},
                            {"qq", &FrameModel::qq, false}, {"cw", &FrameModel::cw, false},
                            {"rh", &FrameModel::rh, true}};
  for (int frame = 0; frame < 2; ++frame) {
    const FrameModel& m = models.frames[frame];
    const std::size_t first = static_cast<std::size_t>(frame) * (22 + 11 * m.nz);
    for (const Point& p : kPoints) {
      const std::size_t n = static_cast<std::size_t>(p.j - 1) * m.nx + (p.i - 1);
      for (int s = 0; s < 22; ++s)
        check("sigma_lev.dat", first + s, n, (m.*kStack[s].member)(p.i, p.j),
              !library_plane(kStack[s], frame), where(frame, p.i, p.j, kStack[s].name));
      for (int f = 0; f < 11; ++f)
        for (int k : {1, 2, 5, m.nz}) {
          check("sigma_lev.dat", first + 22 + f * m.nz + (k - 1), n,
                (m.*levels[f].member)(p.i, p.j, k), !levels[f].library,
                where(frame, p.i, p.j, levels[f].name, k));
        }
    }
  }
}

TEST_F(ProductValues, PressureAndHeightLevelRecordsInterpolateTheColumns) {
  const Models& models = all_products_models();
  struct Level {
    const char* name;
    Field FrameModel::*member;
    Field HeightFields::*height;
    bool library;
  };
  const Level pressure[10] = {
      {"uu", &FrameModel::uu, nullptr, false}, {"vv", &FrameModel::vv, nullptr, false},
      {"ww", &FrameModel::ww, nullptr, false}, {"tt", &FrameModel::tt, nullptr, false},
      {"td", &FrameModel::td, nullptr, true},  {"qt", &FrameModel::qt, nullptr, true},
      {"gh", &FrameModel::gh, nullptr, false}, {"qq", &FrameModel::qq, nullptr, false},
      {"cw", &FrameModel::cw, nullptr, false}, {"rh", &FrameModel::rh, nullptr, true}};
  const Level height[10] = {
      {"uu", nullptr, &HeightFields::uu, false}, {"vv", nullptr, &HeightFields::vv, false},
      {"ww", nullptr, &HeightFields::ww, false}, {"tt", nullptr, &HeightFields::tt, false},
      {"td", nullptr, &HeightFields::td, true},  {"qt", nullptr, &HeightFields::qt, true},
      {"pp", nullptr, &HeightFields::pp, false}, {"qq", nullptr, &HeightFields::qq, false},
      {"cw", nullptr, &HeightFields::cw, false}, {"rh", nullptr, &HeightFields::rh, true}};
  // 1000 hPa lies below the ground in the storm and over land; 75 and 55
  // hPa above the top mid-layer; 35 m below the lowest mid-layer
  // everywhere, 20000 m above the top.
  const int pressure_levels[] = {1, 3, 7, 21, 33, 37, 38, 39};
  const int height_levels[] = {1, 2, 4, 9, 19, 29, 35, 39};
  for (int frame = 0; frame < 2; ++frame) {
    const FrameModel& m = models.frames[frame];
    const HeightFields hf(m);
    const std::size_t first = static_cast<std::size_t>(frame) * 412;
    for (const Point& p : kPoints) {
      const std::size_t n = static_cast<std::size_t>(p.j - 1) * m.nx + (p.i - 1);
      for (int s = 0; s < 22; ++s) {
        const float expected = (m.*kStack[s].member)(p.i, p.j);
        const bool exact = !library_plane(kStack[s], frame);
        const std::string what = where(frame, p.i, p.j, kStack[s].name);
        check("press_lev.dat", first + s, n, expected, exact, what);
        check("height_lev.dat", first + s, n, expected, exact, what);
      }
      for (int f = 0; f < 10; ++f) {
        for (int l : pressure_levels)
          check("press_lev.dat", first + 22 + f * 39 + (l - 1), n,
                at_pressure(m.*pressure[f].member, m.pp, p.i, p.j, kPressureLevels[l - 1]),
                !pressure[f].library, where(frame, p.i, p.j, pressure[f].name, l));
        for (int l : height_levels)
          check("height_lev.dat", first + 22 + f * 39 + (l - 1), n,
                (hf.*height[f].height)(p.i, p.j, l),
                !height[f].library, where(frame, p.i, p.j, height[f].name, l));
      }
    }
  }
}

TEST_F(ProductValues, SwathRecordsFollowTheMovingNest) {
  const Models& models = all_products_models();
  const History& h = models.history;
  const SwathModel first(models.frames[0], h, 40.0f, 0.8f);
  const SwathModel second(models.frames[1], h, 40.0f, 0.8f);
  // Swath points: inside both frames' domain boxes; covered only in the
  // first frame (the nest moved west and south, so the first frame's
  // eastern and northern edges are left undefined in the second); outside
  // both; and those by the domain's edge, outside the interpolation window.
  std::vector<Point> points;
  for (int big_j = 1; big_j <= first.ny_sw; big_j += 4)
    for (int big_i = 1; big_i <= first.nx_sw; big_i += 3) points.push_back({big_i, big_j});
  int left_behind = 0;
  const char* names[4] = {"p0", "prc", "u10", "v10"};
  for (int frame = 0; frame < 2; ++frame) {
    const SwathModel& sw = frame == 0 ? first : second;
    ASSERT_EQ(sw.nx_sw, 81);
    ASSERT_EQ(sw.ny_sw, 65);
    for (const Point& p : points) {
      const std::size_t n = static_cast<std::size_t>(p.j - 1) * sw.nx_sw + (p.i - 1);
      for (int plane = 0; plane < 4; ++plane) {
        const float expected = sw.value(plane, p.i, p.j);
        check("swath_std.dat", frame * 4 + plane, n, expected, plane < 2,
              where(frame, p.i, p.j, names[plane]));
        if (frame == 1 && plane == 0 && expected == kUndef && first.value(0, p.i, p.j) != kUndef)
          ++left_behind;
      }
    }
  }
  EXPECT_GT(left_behind, 5) << "points covered in the first frame only";
}

TEST_F(ProductValues, SwathOnlyRunReducesTheInitialStoredWind) {
  const EndToEndRun& run = EndToEndRun::get();
  ASSERT_EQ(run.swath_only().exit_status, 0) << describe(run.swath_only());
  Switches sw;
  sw.any_3d = false;
  sw.accumulate_precip = true;
  const History h(run.history());
  const char* names[4] = {"p0", "prc", "u10", "v10"};
  for (int frame = 0; frame < 2; ++frame) {
    const FrameModel m(h, frame, sw);
    const SwathModel swath(m, h, 40.0f, 0.8f);
    for (int big_j = 2; big_j <= swath.ny_sw; big_j += 3)
      for (int big_i = 2; big_i <= swath.nx_sw; big_i += 5) {
        const std::size_t n = static_cast<std::size_t>(big_j - 1) * swath.nx_sw + (big_i - 1);
        for (int plane = 0; plane < 4; ++plane)
          check("swath_std.dat", frame * 4 + plane, n, swath.value(plane, big_i, big_j),
                plane < 2, where(frame, big_i, big_j, names[plane]), true);
      }
  }
}

TEST_F(ProductValues, BasicAndSurfaceRecordsOnTheStandardGrid) {
  const Models& models = all_products_models();
  const char* planes[25] = {"",   "xx",  "yy",  "zs",  "sm",  "z0m", "z0t", "uf",  "prc",
                            "cwh", "qqh", "ps",  "p0",  "tw",  "qw",  "ts",  "qs",  "sst",
                            "ssq", "t02", "td2", "t10", "q10", "u10", "v10"};
  const char* fields[11] = {"", "uu", "vv", "ww", "tt", "td", "qt", "gh", "qq", "cw", "rh"};
  for (int frame = 0; frame < 2; ++frame) {
    const BasicModel basic(models.frames[frame], models.history, 10.0f, 0.8f);
    ASSERT_EQ(basic.nxo, 61);
    ASSERT_EQ(basic.nyo, 49);
    // The middle, the corners (outside the interpolation window), points
    // near the window's edge and over land.
    const Point points[] = {{31, 25}, {1, 1}, {61, 49}, {20, 40}, {50, 10}, {5, 25}, {57, 45},
                            {30, 26}, {12, 45}};
    for (const Point& p : points) {
      const std::size_t n = static_cast<std::size_t>(p.j - 1) * basic.nxo + (p.i - 1);
      for (int s = 1; s <= 24; ++s) {
        const float expected = basic.plane(s, p.i, p.j);
        const bool exact = basic_plane_is_plain(s, frame);
        const std::string what = where(frame, p.i, p.j, planes[s]);
        check("basic_std.dat", frame * 224 + (s - 1), n, expected, exact, what);
        check("bas2d_std.dat", frame * 24 + (s - 1), n, expected, exact, what);
      }
      for (int f = 1; f <= 10; ++f)
        for (int l : {1, 2, 4, 11, 17, 19, 20})
          check("basic_std.dat", frame * 224 + 24 + (f - 1) * 20 + (l - 1), n,
                basic.level(f, l, p.i, p.j), false, where(frame, p.i, p.j, fields[f], l));
    }
  }
}

TEST_F(ProductValues, CylinderRecordsSampleAboutTheStorm) {
  const Models& models = all_products_models();
  const char* planes[23] = {"",    "xx",  "yy", "zs",  "sm",  "z0m", "z0t", "uf",
                            "prc", "cwh", "qqh", "ps", "p0",  "tw",  "qw",  "ts",
                            "qs",  "sst", "ssq", "t10", "q10", "u10", "v10"};
  const char* fields[14] = {"", "pp", "qq", "cw", "tt", "td", "qt", "uu",
                            "vv", "ww", "ux", "vx", "mw", "rh"};
  for (int frame = 0; frame < 2; ++frame) {
    const FrameModel& m = models.frames[frame];
    const HeightFields hf(m);
    const CylinderModel cyl(m, hf, kStormI, kStormJ, 300.0f, 25.0f);
    ASSERT_EQ(cyl.n_r, 12);
    ASSERT_EQ(cyl.n_az, 36);
    ASSERT_NE(cyl.alpha, 0.0f) << "the grid is rotated at the storm";
    const int width = cyl.n_az + 1;
    const std::size_t first = static_cast<std::size_t>(frame) * 529;
    const Point samples[] = {{0, 0}, {7, 0}, {0, 1}, {36, 1}, {1, 2}, {9, 3},
                             {13, 5}, {18, 8}, {27, 10}, {31, 12}, {0, 12}};
    for (const Point& s : samples) {
      const int a = s.i, r = s.j;
      const std::size_t n = static_cast<std::size_t>(r) * width + a;
      for (int p = 1; p <= 22; ++p)
        check("height_cyl.dat", first + (p - 1), n, cyl.plane(p, a, r), false,
              where(frame, a, r, planes[p]));
      for (int f = 1; f <= 13; ++f)
        for (int l : {1, 2, 5, 15, 30, 38, 39})
          check("height_cyl.dat", first + 22 + (f - 1) * 39 + (l - 1), n, cyl.level(f, l, a, r),
                false, where(frame, a, r, fields[f], l));
    }
  }
}

TEST_F(ProductValues, CfadRecordIsTheVerticalVelocityHistogram) {
  const Models& models = all_products_models();
  for (int frame = 0; frame < 2; ++frame) {
    const FrameModel& m = models.frames[frame];
    const float scale = 100.0f / static_cast<float>(m.nx * m.ny);
    for (int k = 1; k <= m.nz; ++k) {
      std::vector<float> count(81, 0.0f);
      for (int j = 1; j <= m.ny; ++j)
        for (int i = 1; i <= m.nx; ++i) {
          const int b = std::max(-40, std::min(nint(m.ww(i, j, k) / 0.5f), 40));
          count[static_cast<std::size_t>(b + 40)] += 1.0f;
        }
      for (int b = 0; b < 81; ++b)
        check("cfads_demo.dat", frame, static_cast<std::size_t>(b + 81 * (k - 1)),
              count[static_cast<std::size_t>(b)] * scale, true,
              "frame " + std::to_string(frame + 1) + " bin " + std::to_string(b - 40) + " level " +
                  std::to_string(k));
    }
  }
}
