// Field array storage: new blocks zeroed or filled, kept blocks refilled,
// blocks given back together reused as one, deep copies, moves that leave
// an empty array; small (heap) and large (mapped) blocks alike; pages
// populated ahead of the writes keep the values.
#include "array.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tevanor {
namespace {

struct Shape {
  int nx, ny, nz;
};
// 24 values on the heap; 2^20 values (4 MiB) in a mapped block.
const Shape kShapes[] = {{4, 3, 2}, {256, 256, 16}};

bool all_equal(const Field3& f, float value) {
  for (float v : f.span())
    if (v != value) return false;
  return true;
}

TEST(FieldArray, NewBlocksAreZeroOrTheFillAndKeptBlocksAreRefilled) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.nx);
    Field3 a(s.nx, s.ny, s.nz);
    EXPECT_TRUE(all_equal(a, 0.0f));
    a(2, 2, 2) = 5.0f;
    a.resize(s.nx, s.ny, s.nz);  // same size: the block is kept and cleared
    EXPECT_TRUE(all_equal(a, 0.0f));
    a.fill(7.0f);
    a.resize(s.nx, s.ny, s.nz, -1.0f);
    EXPECT_TRUE(all_equal(a, -1.0f));
    a.resize(s.nx, s.ny, s.nz + 1, 2.5f);  // a new block with the fill
    EXPECT_EQ(a.size(), static_cast<std::size_t>(s.nx) * s.ny * (s.nz + 1));
    EXPECT_TRUE(all_equal(a, 2.5f));
    a.resize(s.nx, s.ny, s.nz, 4.0f);  // a new block with the fill
    EXPECT_TRUE(all_equal(a, 4.0f));
    a.resize(s.nx, s.ny, s.nz + 2);  // a new block, perhaps one given back: zero
    EXPECT_TRUE(all_equal(a, 0.0f));
  }
}

// Large blocks given back are reused by later arrays, whole or in part:
// every new array still starts as zero or as its fill.
TEST(FieldArray, ReusedBlocksStartAsZeroOrTheFill) {
  const Shape big = kShapes[1];
  for (float fill : {0.0f, -1.0f}) {
    SCOPED_TRACE(fill);
    Field3 a(big.nx, big.ny, 2 * big.nz, 6.0f);
    Field3 b(big.nx, big.ny, big.nz, 8.0f);
    a = Field3{};
    b = Field3{};
    Field3 whole(big.nx, big.ny, big.nz, fill);
    Field3 part(big.nx, big.ny, big.nz / 2, fill);
    Field3 rest(big.nx, big.ny, big.nz, fill);
    EXPECT_TRUE(all_equal(whole, fill));
    EXPECT_TRUE(all_equal(part, fill));
    EXPECT_TRUE(all_equal(rest, fill));
  }
}

// Large arrays taken one after another lie end to end: given back
// together, they serve one array as large as both, in their memory (no
// new pages), which starts as its fill all the same.
TEST(FieldArray, ArraysGivenBackTogetherServeOneAsLargeAsBoth) {
  // 8 MiB each, zero: no parallel fill, whose threads would take address
  // space between the two.
  Field3 a(512, 512, 8);
  Field3 b(512, 512, 8);
  a(512, 512, 8) = 1.0f;
  const auto low = std::min(reinterpret_cast<std::uintptr_t>(a.data()),
                            reinterpret_cast<std::uintptr_t>(b.data()));
  a = Field3{};
  b = Field3{};
  const Field3 both(512, 512, 16, 3.0f);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(both.data()), low);
  EXPECT_TRUE(all_equal(both, 3.0f));
}

TEST(FieldArray, CopiesAreDeepAndMovesLeaveAnEmptyArray) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.nx);
    Field3 a(s.nx, s.ny, s.nz, 3.0f);
    a(s.nx, s.ny, s.nz) = 9.0f;
    Field3 b = a;
    b(1, 1, 1) = 4.0f;
    EXPECT_EQ(a(1, 1, 1), 3.0f);
    EXPECT_EQ(b(s.nx, s.ny, s.nz), 9.0f);
    EXPECT_EQ(b.nz(), s.nz);

    Field3 c = std::move(b);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.nx(), 0);
    EXPECT_EQ(c(1, 1, 1), 4.0f);
    b = c;  // a moved-from array takes a copy again
    EXPECT_EQ(b(s.nx, s.ny, s.nz), 9.0f);
    a = Field3{};
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.data(), nullptr);
  }
}

// Populating the pages of a run ahead of its writes leaves every value as
// it was, on the heap and in a mapped block, whether the run starts and
// ends on a page boundary or not; the arrays about it are untouched too.
TEST(FieldArray, PopulatingPagesKeepsTheValues) {
  for (const Shape& s : {kShapes[0], Shape{300, 300, 1}}) {
    SCOPED_TRACE(s.nx);
    Field3 a(s.nx, s.ny, s.nz, 3.0f);
    Field3 b(s.nx, s.ny, s.nz, 9.0f);
    populate_for_writing(a.data(), a.size() * sizeof(float));
    populate_for_writing(a.data() + 1, (a.size() - 2) * sizeof(float));
    populate_for_writing(a.data(), 0);
    EXPECT_TRUE(all_equal(a, 3.0f));
    EXPECT_TRUE(all_equal(b, 9.0f));
  }
}

}  // namespace
}  // namespace tevanor
