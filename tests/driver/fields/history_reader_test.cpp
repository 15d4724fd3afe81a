/*
 * Tests the text and arithmetic helpers used at the end of a frame or a run: the one-line field
 * summary, the precipitation conversion and the closing lines. Each test feeds fixed values and
 * compares the exact string or number that comes back.
 */
#include "history_reader.hpp"

#include <gtest/gtest.h>

#include "frame_loop.hpp"

using namespace tevanor;

// The expected strings show the layout. The name is cut to nine characters. The dimensions take
// widths 3, 3 and 2 after a space, and a value too wide for its field becomes asterisks: 1000
// gives ***, and 100 gives **. The stagger loses its trailing blanks and is right-aligned.
TEST(FieldInfoLine, LayoutOfTheFormat) {
  const std::string date = "2026-08-01_00:00:00";
  const std::int32_t pint[] = {216, 433, 43};
  EXPECT_EQ(field_info_line("PINT               ", 3, pint, "XYZ", date),
            " PINT      3 216 433 43 XYZ 2026-08-01_00:00:00");
  const std::int32_t big[] = {1000, 5, 100};
  EXPECT_EQ(field_info_line("MSLP               ", 2, big, "XY ", date),
            " MSLP      2 ***   5 **  XY 2026-08-01_00:00:00");
  const std::int32_t one[] = {1, 1, 1};
  EXPECT_EQ(field_info_line("XTIME              ", 1, one, "Z  ", date),
            " XTIME     1   1   1  1   Z 2026-08-01_00:00:00");
  EXPECT_EQ(field_info_line("A_VERY_LONG_NAME_X ", 0, one, "0  ", date),
            " A_VERY_LO 0   1   1  1   0 2026-08-01_00:00:00");
}

// When accumulating, the value in metres becomes millimetres: 0.0125 gives 12.5. Otherwise it is
// divided by the hours since the bucket emptied, which is xtime mod bucket in minutes. With 200
// minutes and a bucket of 180, r = 20 and 0.001 becomes 3 mm per hour. When r = 0 the whole bucket
// is used.
TEST(Precipitation, AccumulationAndRates) {
  struct Case {
    bool accumulate;
    float xtime, bucket, acprec, want;
  } cases[] = {
      {true, 60.0f, 180.0f, 0.0125f, 12.5f},           // mm
      {false, 60.0f, 180.0f, 0.002f, 0.002f * 1000.0f / (60 * 0.016666668f)},
      {false, 180.0f, 180.0f, 0.003f, 0.003f * 1000.0f / (180.0f * 0.016666668f)},  // r = 0
      {false, 200.0f, 180.0f, 0.001f, 0.001f * 1000.0f / (20 * 0.016666668f)},
  };
  for (const auto& c : cases) {
    Field2 prc(3, 2, c.acprec);
    finish_precipitation(c.accumulate, c.xtime, c.bucket, prc);
    EXPECT_FLOAT_EQ(prc(2, 2), c.want) << c.xtime;
  }
}

TEST(Precipitation, RateAtOneHourIsTheAccumulationInMm) {
  Field2 prc(1, 1, 0.004f);
  finish_precipitation(false, 60.0f, 180.0f, prc);  // 60 mod 180 = 60 minutes = 1 hour
  EXPECT_NEAR(prc(1, 1), 4.0f, 1e-5f);
}

// A bucket that rounds to zero minutes skips the division, so only the conversion to millimetres
// is applied.
TEST(Precipitation, BucketOfZeroMinutesGivesTheAccumulation) {
  for (const float bucket : {0.0f, 0.2f, -0.4f}) {
    Field2 prc(1, 1, 0.004f);
    finish_precipitation(false, 60.0f, bucket, prc);  // nint(bucket) = 0
    EXPECT_EQ(prc(1, 1), 0.004f * 1000.0f) << bucket;
  }
}

// A bucket too large for an integer ends the process with exit code 1, and the message names the
// bucket as NPREC * DT.
TEST(PrecipitationDeathTest, BucketBeyondTheIntegersStopsWithAMessage) {
  Field2 prc(1, 1, 0.004f);
  EXPECT_EXIT(finish_precipitation(false, 60.0f, 3.0e9f, prc), ::testing::ExitedWithCode(1),
              "the precipitation bucket \\(NPREC \\* DT\\) of 3000000000.0 minutes is out of range");
}

// The CPU times are printed with five decimals. The out-of-domain line appears only when the flag
// is true, and it carries the level right-aligned.
TEST(EndOfRun, ClosingLines) {
  EXPECT_EQ(end_of_run_text(0.5f, 1.25f, false, 0),
            " Elapsed  CPU  Time (sec): usr, tot =     0.50000     1.25000\n"
            " Normal Termination  -- \n\n");
  EXPECT_EQ(end_of_run_text(0.0f, 0.0f, true, 17),
            " Elapsed  CPU  Time (sec): usr, tot =     0.00000     0.00000\n"
            " Cylinder falls OUT domain at level =       17\n"
            " Normal Termination  -- \n\n");
}
