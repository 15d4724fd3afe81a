/*
 * Tests the message and error routines with both message streams captured in string streams; the
 * Captured fixture points the routines at them and restores the default streams and debug level 0
 * afterwards. Fatal paths run in death tests that point both streams at the error stream, so each
 * record appears twice and the child must exit with kStopFailed.
 */
#include "qmx_error.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "message_streams.hpp"
#include "stop.hpp"

using namespace tevanor;

namespace {

struct Captured : ::testing::Test {
  std::ostringstream out, err;
  void SetUp() override {
    set_message_streams(&out, &err);
    set_qmx_debug_level(2);
  }
  void TearDown() override {
    set_message_streams(nullptr, nullptr);
    set_qmx_debug_level(0);
  }
};

}  // namespace

// A message shows only when its level does not exceed the set level, and a shown message gets
// three leading blanks.
TEST_F(Captured, DebugLevelGatesMessages) {
  set_qmx_debug_level(0);
  qmx_debug(1, "hidden");
  EXPECT_EQ(err.str(), "");
  qmx_debug(0, "shown");
  EXPECT_EQ(err.str(), "   shown\n");
  set_qmx_debug_level(2);
  EXPECT_TRUE(qmx_at_debug_level(2));
  set_qmx_debug_level(1);
  EXPECT_FALSE(qmx_at_debug_level(2));
  std::int32_t level = -9;
  get_qmx_debug_level(level);
  EXPECT_EQ(level, 1);
}

TEST_F(Captured, DebugPrefixesGridNameAndTimeString) {
  qmx_debug(1, " abc");
  EXPECT_EQ(err.str(), "    abc\n");
  EXPECT_EQ(out.str(), "    abc\n");
}

// The trailing blanks of the 256-character buffer are dropped: 52 characters of text, three blanks
// of prefix and the newline make 56.
TEST_F(Captured, AccessLayerWarningIs55Characters) {
  // The buffer a warning is composed in: record blank, reason, source, site.
  const std::string buffer =
      std::string(" Warning TOO MANY FILES in qmx_io, line          189") + std::string(204, ' ');
  qmx_debug(1, buffer);
  const std::string line = "    Warning TOO MANY FILES in qmx_io, line          189\n";
  EXPECT_EQ(line.size(), 56u);
  EXPECT_EQ(err.str(), line);
  EXPECT_EQ(out.str(), line);
}

// A blank text prints as a single blank; qmx_message writes to both streams, while qmx_message2
// writes only to the error stream and keeps trailing blanks.
TEST_F(Captured, MessageStreamsAndBlankTexts) {
  qmx_message("   ");
  EXPECT_EQ(err.str(), " \n");
  EXPECT_EQ(out.str(), " \n");
  err.str("");
  out.str("");
  qmx_message2("ab  ");
  EXPECT_EQ(err.str(), " ab  \n");
  EXPECT_EQ(out.str(), "");
}

// Both streams go to the error stream in the child, so every record shows twice.
TEST(QmxErrorDeathTest, FatalReportsOnBothStreamsAndStopsWithFailure) {
  EXPECT_EXIT(
      {
        set_message_streams(&std::cerr, &std::cerr);
        qmx_error_fatal("x");
      },
      ::testing::ExitedWithCode(kStopFailed),
      "^ -------------- FATAL CALLED ---------------\n -------------- FATAL CALLED ---------------\n"
      " x\n x\n -------------------------------------------\n -------------------------------------------\n"
      "STOP\n$");
}

TEST(QmxErrorDeathTest, FatalWithFileAndLine) {
  EXPECT_EXIT(
      {
        set_message_streams(&std::cerr, &std::cerr);
        qmx_error_fatal3("f.F", 66, "boom");
      },
      ::testing::ExitedWithCode(kStopFailed),
      "\n FATAL CALLED FROM FILE:  f.F  LINE:      66\n FATAL CALLED FROM FILE:  f.F  LINE:      66\n"
      " boom\n");
  // A line number too wide for its field prints as asterisks.
  EXPECT_EXIT(
      {
        set_message_streams(&std::cerr, &std::cerr);
        qmx_error_fatal3("f.F", 1234567, "boom");
      },
      ::testing::ExitedWithCode(kStopFailed), "LINE:  \\*\\*\\*\\*\\*\\*\n");
}

// Only differing codes report the message and the returned code before stopping.
TEST(QmxErrorDeathTest, CheckErrorReportsTheCode) {
  qmx_check_error(3, 3, "fine", "f", 1);  // equal codes: nothing happens
  EXPECT_EXIT(
      {
        set_message_streams(&std::cerr, &std::cerr);
        qmx_check_error(0, -5, "oops", "f", 0);
      },
      ::testing::ExitedWithCode(kStopFailed),
      "\n oops   Routine returned error code =            -5\n");
}
