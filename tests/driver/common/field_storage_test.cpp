// The pool of large blocks with the arrays of a real-size frame (431 x 433
// points a plane): a range given back is cut among several smaller arrays,
// given back again piece by piece and joined, then serves an array as
// large as the whole. Every array keeps its own memory throughout, a block
// said to be zero is zero, and a block the pool cannot serve is mapped
// anew.
//
// The pool belongs to the process, and ranges that other tests gave back
// would serve some of these arrays; the sequence runs in a fresh process
// of this test program, whose pool starts empty.
#include "field_storage.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tevanor {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kPlane = std::size_t{431} * 433 * sizeof(float);  // 746,492 bytes
// The pool serves whole huge pages: 15, 14, 4 and 2 of them.
constexpr std::size_t kLevels42 = 42 * kPlane;  // a field of the model levels, 31.4 MB
constexpr std::size_t kLevels39 = 39 * kPlane;  // a height field, 29.1 MB
constexpr std::size_t kPlanes11 = 11 * kPlane;
constexpr std::size_t kPlanes3 = 3 * kPlane;
// 1 plane: a 2-D field, below a huge page, mapped on its own.

// A live array: its block and the pattern it was filled with.
struct Array {
  FieldBlock block;
  std::uint32_t pattern;
  std::uintptr_t start() const { return reinterpret_cast<std::uintptr_t>(block.data()); }
  std::uintptr_t end() const { return start() + block.bytes(); }
};

// Offsets of the words that stand for a block's memory: the first of
// every page and the last of the block.
std::vector<std::size_t> probe_offsets(std::size_t bytes) {
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at + sizeof(std::uint32_t) <= bytes; at += kPage) offsets.push_back(at);
  offsets.push_back(bytes - sizeof(std::uint32_t));
  return offsets;
}

std::uint32_t word_at(const FieldBlock& block, std::size_t offset) {
  std::uint32_t word;
  std::memcpy(&word, static_cast<const char*>(block.data()) + offset, sizeof word);
  return word;
}

bool every_probe_is(const FieldBlock& block, std::uint32_t value) {
  for (std::size_t at : probe_offsets(block.bytes()))
    if (word_at(block, at) != value) return false;
  return true;
}

// Runs the sequence and describes every fault it meets (empty: none).
class PoolSequence {
 public:
  std::string run() {
    // A 42-level field, a 2-D field and a height field, all new.
    const std::size_t a = take(kLevels42, "new 42-level");
    take(kPlane, "2-D field");
    take(kLevels39, "height field");
    const Range range{arrays_[a].start(), arrays_[a].start() + 15 * kHugePage};
    give(a);

    // Its 15 huge pages cut among four arrays (4 + 4 + 2 + 4), with a 2-D
    // field taken between them; one huge page stays kept.
    const std::size_t s1 = take_reused(kPlanes11, range, "first cut");
    const std::size_t s2 = take_reused(kPlanes11, range, "second cut");
    take(kPlane, "2-D field between the cuts");
    const std::size_t s3 = take_reused(kPlanes3, range, "third cut");
    const std::size_t s4 = take_reused(kPlanes11, range, "fourth cut");

    // Two pieces back; the smaller of the two kept ranges serves the next.
    give(s2);
    give(s4);
    const std::size_t h = take_reused(kPlanes3, range, "cut of a piece given back");
    // The rest back, out of order: the pieces join into the whole range.
    give(s1);
    give(h);
    give(s3);
    take_reused(kLevels42, range, "42-level field in the joined range");
    if (arrays_.back().start() != range.start) note("the joined range does not start the field");

    // Nothing is kept now: new blocks.
    take_new(kPlanes11, "stack after the joined range is taken");
    take_new(kLevels39, "height field after the joined range is taken");

    for (const Array& array : arrays_)
      if (array.block.data() != nullptr && !every_probe_is(array.block, array.pattern))
        note("an array's values were overwritten (pattern " + std::to_string(array.pattern) + ")");
    arrays_.clear();
    return faults_;
  }

 private:
  struct Range {
    std::uintptr_t start, end;
  };

  void note(const std::string& fault) { faults_ += fault + "\n"; }

  // Takes a block, checks it against every live array, fills it.
  std::size_t take(std::size_t bytes, const std::string& what) {
    Array array{FieldBlock(bytes), next_pattern_++};
    if (array.block.bytes() != bytes) {
      note(what + ": " + std::to_string(array.block.bytes()) + " bytes for " +
           std::to_string(bytes));
    }
    if (array.block.zeroed() && !every_probe_is(array.block, 0))
      note(what + ": said to be zero but holds values");
    for (const Array& other : arrays_)
      if (other.block.data() != nullptr && array.start() < other.end() &&
          other.start() < array.end()) {
        note(what + ": overlaps the array of pattern " + std::to_string(other.pattern));
      }
    for (std::size_t at : probe_offsets(bytes))
      std::memcpy(static_cast<char*>(array.block.data()) + at, &array.pattern,
                  sizeof array.pattern);
    arrays_.push_back(std::move(array));
    return arrays_.size() - 1;
  }

  // A block the pool serves from the given-back range, in its memory.
  std::size_t take_reused(std::size_t bytes, Range range, const std::string& what) {
    const std::size_t n = take(bytes, what);
    const Array& array = arrays_[n];
    if (array.block.zeroed()) note(what + ": a new block, not the range given back");
    if (array.start() < range.start || array.end() > range.end)
      note(what + ": outside the range given back");
    return n;
  }

  std::size_t take_new(std::size_t bytes, const std::string& what) {
    const std::size_t n = take(bytes, what);
    if (!arrays_[n].block.zeroed()) note(what + ": served from a range that no longer exists");
    return n;
  }

  // Gives a block back after checking its values.
  void give(std::size_t n) {
    Array& array = arrays_[n];
    if (!every_probe_is(array.block, array.pattern))
      note("an array's values were overwritten before it was given back (pattern " +
           std::to_string(array.pattern) + ")");
    array.block = FieldBlock();
  }

  std::vector<Array> arrays_;
  std::uint32_t next_pattern_ = 1;
  std::string faults_;
};

[[noreturn]] void run_sequence_and_exit() {
  const std::string faults = PoolSequence().run();
  std::fputs(faults.c_str(), stderr);
  std::exit(faults.empty() ? 0 : 1);
}

TEST(FieldStoragePool, RangesCutAmongRealSizeArraysAndJoinedAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, not a fork
  EXPECT_EXIT(run_sequence_and_exit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tevanor
