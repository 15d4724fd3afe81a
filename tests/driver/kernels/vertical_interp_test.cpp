#include "vertical_interp.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "undefined_value.hpp"

using namespace tevanor;

namespace {

constexpr float kUndef = kUndefinedValue;
// What the targets hold before: every element must be written over.
constexpr float kStale = -12345.0f;

// One row of columns (nz layers each) of a coordinate and of a field that
// holds 10 times the layer index, interpolated to `levels`.
std::vector<std::vector<float>> interpolate(bool height, const std::vector<std::vector<float>>& columns,
                                            const std::vector<float>& levels) {
  const int nx = static_cast<int>(columns.size());
  const int nz = static_cast<int>(columns[0].size());
  Field3 z(nx, 1, nz), f(nx, 1, nz);
  for (int i = 1; i <= nx; ++i)
    for (int k = 1; k <= nz; ++k) {
      z(i, 1, k) = columns[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)];
      f(i, 1, k) = 10.0f * static_cast<float>(k);
    }
  Field3 out(nx, 1, static_cast<int>(levels.size()), kStale);
  const std::array<const Field3*, 1> sources = {&f};
  const std::array<Field3*, 1> targets = {&out};
  if (height)
    interpolate_in_height(nx, 1, nz, z, levels, sources, targets);
  else
    interpolate_in_pressure(nx, 1, nz, z, levels, sources, targets);
  std::vector<std::vector<float>> result(static_cast<std::size_t>(nx));
  for (int i = 1; i <= nx; ++i)
    for (std::size_t l = 0; l < levels.size(); ++l)
      result[static_cast<std::size_t>(i - 1)].push_back(out(i, 1, static_cast<int>(l) + 1));
  return result;
}

std::vector<float> negated(std::vector<float> v) {
  for (float& x : v) x = -x;
  return v;
}

}  // namespace

TEST(VerticalInterpolation, HeightIsPressureWithTheCoordinateTurnedOver) {
  // Heights are the negated pressures: every level, bracket and weight must
  // come out the same, the bounds included (below the lowest layer, at the
  // top layer: undefined).
  const std::vector<std::vector<float>> pressures = {
      {1000.0f, 900.0f, 700.0f, 500.0f}, {980.0f, 850.0f, 849.0f, 300.0f}};
  const std::vector<float> levels = {1000.0f, 990.0f, 900.0f, 850.0f, 600.0f, 500.0f, 400.0f};
  std::vector<std::vector<float>> heights;
  for (const auto& column : pressures) heights.push_back(negated(column));
  const auto in_pressure = interpolate(false, pressures, levels);
  const auto in_height = interpolate(true, heights, negated(levels));
  EXPECT_EQ(in_pressure, in_height);
  // Column 1: 1000 mb is layer 1, 990 a tenth of the way to 900 (layer 2),
  // 850 a quarter of the way to 700, 600 halfway from 700 to 500;
  // 500 is the top layer, undefined.
  EXPECT_EQ(in_pressure[0], (std::vector<float>{10.0f, 11.0f, 20.0f, 22.5f, 35.0f, kUndef, kUndef}));
  // Column 2: 1000 and 990 mb lie below its lowest layer.
  EXPECT_EQ(in_pressure[1][0], kUndef);
  EXPECT_EQ(in_pressure[1][1], kUndef);
}

// A row of many columns (worked eight at a time where the processor
// allows, the rest one by one) gives each column what it gives alone:
// columns whose brackets differ from lane to lane, levels below and above
// some columns (undefined there), and a tail of no whole eight.
TEST(VerticalInterpolation, AWideRowGivesEachColumnWhatItGivesAlone) {
  constexpr int kColumns = 21, kLayers = 12;
  std::vector<std::vector<float>> columns(kColumns);
  for (int c = 0; c < kColumns; ++c) {
    const float bottom = c % 5 == 0 ? 980.0f : 1005.0f - 1.5f * static_cast<float>(c);
    for (int k = 0; k < kLayers; ++k)
      columns[static_cast<std::size_t>(c)].push_back(bottom - (37.0f + static_cast<float>(c)) *
                                                                  static_cast<float>(k));
  }
  const std::vector<float> levels = {1010.0f, 1000.0f, 975.0f, 900.0f, 850.0f,
                                     700.0f,  600.0f,  400.0f, 300.0f};
  const auto row = interpolate(false, columns, levels);
  int undefined = 0;
  for (int c = 0; c < kColumns; ++c) {
    const std::vector<float> alone =
        interpolate(false, {columns[static_cast<std::size_t>(c)]}, levels)[0];
    EXPECT_EQ(row[static_cast<std::size_t>(c)], alone) << "column " << c;
    for (const float v : alone) undefined += v == kUndef ? 1 : 0;
  }
  EXPECT_GT(undefined, 0);  // the premise: some levels lie outside some columns
}

// Eight columns that share their brackets are read whole, other groups
// lane by lane: each column must still get its own values. Every column
// holds 10 times the layer index plus its own number; columns 0 to 7 and
// 16 to 19 share one coordinate, in columns 8 to 15 column 11 is 30 hPa
// lower. At 1010 hPa every column lies above the level (all undefined).
TEST(VerticalInterpolation, ColumnsSharingTheirBracketsKeepTheirOwnValues) {
  constexpr int kColumns = 20, kLayers = 4, kOdd = 11;
  const std::vector<float> shared = {1000.0f, 900.0f, 800.0f, 700.0f};
  const std::vector<float> odd = {970.0f, 870.0f, 770.0f, 670.0f};
  const std::vector<float> levels = {1010.0f, 1000.0f, 950.0f, 875.0f, 700.0f};
  Field3 z(kColumns, 1, kLayers), f(kColumns, 1, kLayers);
  for (int i = 1; i <= kColumns; ++i)
    for (int k = 1; k <= kLayers; ++k) {
      z(i, 1, k) = (i - 1 == kOdd ? odd : shared)[static_cast<std::size_t>(k - 1)];
      f(i, 1, k) = 10.0f * static_cast<float>(k) + static_cast<float>(i - 1);
    }
  Field3 out(kColumns, 1, static_cast<int>(levels.size()), kStale);
  const std::array<const Field3*, 1> sources = {&f};
  const std::array<Field3*, 1> targets = {&out};
  interpolate_in_pressure(kColumns, 1, kLayers, z, levels, sources, targets);
  for (int c = 0; c < kColumns; ++c) {
    SCOPED_TRACE(c);
    const float n = static_cast<float>(c);
    std::vector<float> expected = {kUndef, 10.0f + n, 15.0f + n, 22.5f + n, kUndef};
    if (c == kOdd) {
      // 1000 hPa lies below the column; 950 and 875 lie between its layers
      // 1 and 2, 700 between 3 and 4 (each weight is that of the lower
      // layer).
      const float w950 = (950.0f - 870.0f) / (970.0f - 870.0f);
      const float w875 = (875.0f - 870.0f) / (970.0f - 870.0f);
      const float w700 = (700.0f - 670.0f) / (770.0f - 670.0f);
      expected = {kUndef, kUndef, (1.0f - w950) * (20.0f + n) + w950 * (10.0f + n),
                  (1.0f - w875) * (20.0f + n) + w875 * (10.0f + n),
                  (1.0f - w700) * (40.0f + n) + w700 * (30.0f + n)};
    }
    for (std::size_t l = 0; l < levels.size(); ++l)
      EXPECT_EQ(out(c + 1, 1, static_cast<int>(l) + 1), expected[l]) << levels[l] << " hPa";
  }
}

TEST(VerticalInterpolation, OneLayerBracketsNothing) {
  EXPECT_EQ(interpolate(false, {{1000.0f}, {900.0f}}, {1000.0f, 950.0f}),
            (std::vector<std::vector<float>>{{kUndef, kUndef}, {kUndef, kUndef}}));
}

TEST(VerticalInterpolation, AColumnThatIsNotMonotoneStaysInsideTheColumn) {
  // A height column that falls back below a target after passing it: the
  // search still ends at a bracket inside the column.
  const auto out = interpolate(true, {{0.0f, 500.0f, 100.0f, 400.0f, 1000.0f}}, {50.0f, 450.0f, 900.0f});
  EXPECT_EQ(out[0][0], 11.0f);  // a tenth of the way from 0 to 500 m
  EXPECT_FLOAT_EQ(out[0][1], 19.0f);  // still the first bracket, 500 m lies above
  // 900 m: the search passes 500, 100 and 400 m and ends at the top bracket,
  // 400 to 1000 m, a sixth of the way down from 1000 m.
  EXPECT_FLOAT_EQ(out[0][2], 50.0f - 10.0f / 6.0f);
}

TEST(VerticalInterpolation, TwoTablesAtOnceGiveWhatEachGivesAlone) {
  // Columns: ordinary, one that is not monotone, one with a NaN layer; two
  // fields, so that each table's targets must follow the sources' order.
  const std::vector<std::vector<float>> columns = {{1000.0f, 900.0f, 700.0f, 500.0f, 300.0f},
                                                   {1000.0f, 800.0f, 900.0f, 600.0f, 400.0f},
                                                   {990.0f, 850.0f, NAN, 450.0f, 200.0f}};
  const int nx = 3, nz = 5;
  Field3 z(nx, 1, nz), f(nx, 1, nz), g(nx, 1, nz);
  for (int i = 1; i <= nx; ++i)
    for (int k = 1; k <= nz; ++k) {
      z(i, 1, k) = columns[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)];
      f(i, 1, k) = 10.0f * static_cast<float>(k);
      g(i, 1, k) = -static_cast<float>(k * k);
    }
  const std::array<const Field3*, 2> sources = {&f, &g};
  const std::vector<float> fine = {1000.0f, 950.0f, 900.0f, 850.0f, 750.0f, 650.0f, 500.0f, 350.0f};
  const std::vector<float> coarse = {950.0f, 850.0f, 650.0f, 350.0f, 250.0f};
  const auto alone = [&](const std::vector<float>& levels) {
    std::vector<Field3> out(2, Field3(nx, 1, static_cast<int>(levels.size()), kStale));
    const std::array<Field3*, 2> targets = {&out[0], &out[1]};
    interpolate_in_pressure(nx, 1, nz, z, levels, sources, targets);
    return out;
  };
  std::vector<Field3> fine_out(2, Field3(nx, 1, 8, kStale)), coarse_out(2, Field3(nx, 1, 5, kStale));
  const std::array<Field3*, 2> fine_targets = {&fine_out[0], &fine_out[1]};
  const std::array<Field3*, 2> coarse_targets = {&coarse_out[0], &coarse_out[1]};
  const LevelTargets tables[] = {{fine, fine_targets}, {coarse, coarse_targets}};
  interpolate_in_pressure(nx, 1, nz, z, tables, sources);
  const auto values = [](const Field3& a) { return std::vector<float>(a.span().begin(), a.span().end()); };
  const std::vector<Field3> fine_alone = alone(fine), coarse_alone = alone(coarse);
  for (std::size_t n = 0; n < 2; ++n) {
    EXPECT_EQ(values(fine_out[n]), values(fine_alone[n])) << "field " << n;
    EXPECT_EQ(values(coarse_out[n]), values(coarse_alone[n])) << "field " << n;
  }
  EXPECT_EQ(coarse_out[0](1, 1, 1), 15.0f);  // 950 mb: halfway from 1000 to 900
}
