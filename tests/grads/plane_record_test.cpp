/*
 * Tests how float planes become sequential records: a four-byte big-endian byte count, each value
 * as its big-endian IEEE word with non-finite values replaced by the undefined value's word, then
 * the count again. It covers single records appended to an OutputFile, and append_plane_records,
 * which prepares records on several threads yet writes them in record order. A record of the wrong
 * size, or an exception from a source, stops that writing.
 */
#include "plane_record.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_program.hpp"

using namespace tevanor;

namespace {

// Each value is cast to char, so only values up to 0xFF keep their meaning.
std::string bytes(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) out.push_back(static_cast<char>(v));
  return out;
}

}  // namespace

TEST(PlaneRecord, FramingAndValueBytesOfASmallPlane) {
  // 3 x 2 plane: 1, -2, 0.5 / undefined, 0, NaN.
  const std::vector<float> plane = {1.0f, -2.0f, 0.5f, 1.0e25f, 0.0f,
                                    std::numeric_limits<float>::quiet_NaN()};
  std::string record;
  encode_plane_record(plane, record);
  const std::string expected =
      bytes({0x00, 0x00, 0x00, 0x18}) +                          // 24 data bytes
      bytes({0x3F, 0x80, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00,     // 1, -2
             0x3F, 0x00, 0x00, 0x00, 0x69, 0x04, 0x59, 0x51,     // 0.5, undefined
             0x00, 0x00, 0x00, 0x00, 0x69, 0x04, 0x59, 0x51}) +  // 0, NaN as undefined
      bytes({0x00, 0x00, 0x00, 0x18});
  EXPECT_EQ(record, expected);
}

// Both infinities and a negative NaN are replaced, while the largest finite float is kept
// unchanged.
TEST(PlaneRecord, EveryNonFiniteValueIsStoredAsTheUndefinedValue) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const std::vector<float> plane = {kInf, -kInf, -std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::max()};
  std::string record;
  encode_plane_record(plane, record);
  const std::string undefined = bytes({0x69, 0x04, 0x59, 0x51});
  const std::string expected = bytes({0x00, 0x00, 0x00, 0x10}) + undefined + undefined +
                               undefined + bytes({0x7F, 0x7F, 0xFF, 0xFF}) +  // largest finite
                               bytes({0x00, 0x00, 0x00, 0x10});
  EXPECT_EQ(record, expected);
}

// A long plane is encoded many values at a time where the processor can:
// every value, in every position, is still its IEEE bits most significant
// byte first, a non-finite one the undefined value's.
TEST(PlaneRecord, EveryValueOfALongPlaneIsStoredBigEndian) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float specials[] = {1.0f,  -2.5f, 0.0f,  -0.0f, std::numeric_limits<float>::quiet_NaN(),
                            kInf,  -kInf, 1.0e25f, std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(), -1.0e-40f, 3.0e38f,
                            -std::numeric_limits<float>::signaling_NaN()};
  // 2,053 values (not a multiple of any vector width), each special value
  // at every position modulo 8, among ordinary ones.
  std::vector<float> plane(2053);
  // Every third value comes from specials. The rest are plain values spaced 0.37 apart, starting
  // at -300.
  for (std::size_t n = 0; n < plane.size(); ++n)
    plane[n] = n % 3 == 0 ? specials[(n / 3) % std::size(specials)]
                          : static_cast<float>(n) * 0.37f - 300.0f;
  std::string expected = bytes({0x00, 0x00, 0x20, 0x14});  // 8,212 data bytes
  for (const float v : plane) {
    // The expected words come from bit_cast and manual shifts, not from the encoder, so an error
    // in the encoder's vector path cannot hide in the expectation.
    const std::uint32_t word = std::isfinite(v) ? std::bit_cast<std::uint32_t>(v) : 0x69045951u;
    expected += bytes({word >> 24, (word >> 16) & 0xFFu, (word >> 8) & 0xFFu, word & 0xFFu});
  }
  expected += bytes({0x00, 0x00, 0x20, 0x14});
  std::string record;
  encode_plane_record(plane, record);
  ASSERT_EQ(record.size(), expected.size());
  for (std::size_t b = 0; b < expected.size(); ++b)
    ASSERT_EQ(record[b], expected[b]) << "byte " << b << ", value " << (b - 4) / 4;
}

TEST(PlaneRecord, LargePlaneCountsAndBufferReuse) {
  // 997 x 721 values: 2,875,348 data bytes, counts 00 2B DF D4.
  std::vector<float> plane(997 * 721, 1.0e25f);
  std::string record;
  encode_plane_record(plane, record);
  // 718,837 values take 2,875,348 data bytes; the two counts add 8 more.
  ASSERT_EQ(record.size(), 2875356u);
  EXPECT_EQ(record.substr(0, 4), bytes({0x00, 0x2B, 0xDF, 0xD4}));
  EXPECT_EQ(record.substr(record.size() - 4), bytes({0x00, 0x2B, 0xDF, 0xD4}));
  EXPECT_EQ(record.substr(4, 4), bytes({0x69, 0x04, 0x59, 0x51}));
  // A shorter plane into the same buffer leaves nothing of the longer one.
  const std::vector<float> one = {2.0f};
  // One value gives a 12-byte record: count, value, count. Nothing beyond it is left in the
  // buffer.
  encode_plane_record(one, record);
  EXPECT_EQ(record, bytes({0, 0, 0, 4, 0x40, 0, 0, 0, 0, 0, 0, 4}));
}

TEST(PlaneRecord, RecordsAppendAfterExistingContent) {
  test::TempDir dir;
  const auto path = dir / "plane.dat";
  test::write_file(path, "old");
  OutputFile file(path.string(), FileKind::AppendedRecords);
  file.open();
  const std::vector<float> a = {1.0f, 2.0f}, b = {-1.0f, 0.0f, 0.5f, 4.0f};
  // The last two arguments are the plane's nx and ny, and their product must equal the value
  // count. The first record holds 2 values and the second holds 4.
  append_plane_record(file, a, 2, 1);
  append_plane_record(file, b, 2, 2);
  file.close();
  const std::string expected = "old" + bytes({0, 0, 0, 8, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 8}) +
                               bytes({0, 0, 0, 16, 0xBF, 0x80, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0,
                                      0x40, 0x80, 0, 0, 0, 0, 0, 16});
  EXPECT_EQ(test::read_file(path), expected);
}

TEST(PlaneRecord, PlaneOfTheWrongSizeEndsTheRunBeforeWriting) {
  test::TempDir dir;
  const auto path = dir / "plane.dat";
  // In the first case 3 × 2 = 6 does not match 5 values. A zero or negative size is reported as
  // empty, even where the value count would otherwise match.
  struct Case { std::int32_t nx, ny; std::size_t values; const char* reason; } cases[] = {
      {3, 2, 5, "the value count differs"},
      {0, 2, 0, "the plane is empty"},
      {-1, 2, 2, "the plane is empty"},
  };
  for (const auto& c : cases) {
    const auto result = test::run_in_child([&] {
      OutputFile file(path.string(), FileKind::AppendedRecords);
      file.open();
      std::vector<float> values(c.values, 1.0f);
      append_plane_record(file, values, c.nx, c.ny);
      file.close();
    });
    EXPECT_EQ(result.exit_status, 127) << test::describe(result);
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("plane.dat"), std::string::npos) << result.err;
    // The run ends before anything reaches the file, which stays empty.
    EXPECT_EQ(test::read_file(path), "");
  }
}

// A run of records handed out to the threads: the file holds what one
// append_plane_record after another would have written, in record order,
// between the buffered writes before and after it.
TEST(PlaneRecords, RunOfRecordsKeepsRecordOrderAndSurroundingWrites) {
  test::TempDir dir;
  constexpr int kNx = 3, kNy = 2, kRecords = 37;
  std::vector<std::vector<float>> planes;
  for (int r = 0; r < kRecords; ++r) {
    std::vector<float> plane;
    // Value r × 10 + n differs in every record and position, so records written out of order, or
    // mixed together, would change the file.
    for (int n = 0; n < kNx * kNy; ++n) plane.push_back(static_cast<float>(r * 10 + n));
    planes.push_back(plane);
  }
  std::string expected = "head";
  std::string record;
  for (const auto& plane : planes) {
    encode_plane_record(plane, record);
    expected += record;
  }
  expected += "tail";

  const auto views_path = dir / "views.dat", made_path = dir / "made.dat";
  OutputFile views(views_path.string(), FileKind::AppendedRecords);
  views.open();
  views.write("head");
  // Each vector converts to a read-only span over its own values. The vectors must outlive the
  // call.
  const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
  append_plane_records(views, spans, kNx, kNy);
  views.write("tail");
  views.close();
  EXPECT_EQ(test::read_file(views_path), expected);

  // The same values made by a source in its scratch plane.
  OutputFile made(made_path.string(), FileKind::AppendedRecords);
  made.open();
  made.write("head");
  append_plane_records(made, kRecords, kNx, kNy, 1,
                       [](std::size_t r, std::span<float> scratch) {
                         for (std::size_t n = 0; n < scratch.size(); ++n)
                           scratch[n] = static_cast<float>(r * 10 + n);
                         return std::span<const float>(scratch);
                       });
  made.write("tail");
  made.close();
  EXPECT_EQ(test::read_file(made_path), expected);
}

TEST(PlaneRecords, RecordOfTheWrongSizeEndsTheRun) {
  test::TempDir dir;
  const auto path = dir / "plane.dat";
  const auto result = test::run_in_child([&] {
    OutputFile file(path.string(), FileKind::AppendedRecords);
    file.open();
    const std::vector<float> good(6, 1.0f), short_plane(5, 1.0f);
    // Nine records are requested, and record 4 returns five values where 3 × 2 = 6 are needed.
    append_plane_records(file, 9, 3, 2, 0,
                         [&](std::size_t r, std::span<float>) {
                           return std::span<const float>(r == 4 ? short_plane : good);
                         });
    file.close();
  });
  EXPECT_EQ(result.exit_status, 127) << test::describe(result);
  EXPECT_NE(result.err.find("the value count differs"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("plane.dat"), std::string::npos) << result.err;
}

TEST(PlaneRecords, ExceptionOfASourceLeavesFromTheCaller) {
  // The sources run in a parallel region, which an exception must not
  // leave: it reaches the caller once the region is over, with only whole
  // records before the failing one written.
  test::TempDir dir;
  const auto path = dir / "plane.dat";
  const auto result = test::run_in_child([&] {
    OutputFile file(path.string(), FileKind::AppendedRecords);
    file.open();
    const std::vector<float> good(6, 1.0f);
    try {
      // Of 40 records, the source for record 21 throws. Records 0 to 20 may or may not have been
      // written by then.
      append_plane_records(file, 40, 3, 2, 0, [&](std::size_t r, std::span<float>) {
        if (r == 21) throw std::runtime_error("no plane 21");
        return std::span<const float>(good);
      });
    } catch (const std::runtime_error& e) {
      std::cerr << "caught: " << e.what() << '\n';
    }
    file.close();
  });
  // kChildReturned shows that the child finished normally, because the exception reached the catch
  // block outside the parallel region.
  EXPECT_EQ(result.exit_status, test::kChildReturned) << test::describe(result);
  EXPECT_EQ(result.err, "caught: no plane 21\n");
  constexpr std::size_t kRecordBytes = 6 * 4 + 2 * 4;
  const std::size_t written = test::read_file(path).size();
  // Each record is 24 value bytes plus 8 count bytes. The file must hold whole 32-byte records
  // only, and at most 21 of them.
  EXPECT_EQ(written % kRecordBytes, 0u);
  EXPECT_LE(written, 21 * kRecordBytes);
}
