/*
 * Tests arguments(), which echoes every argument after the program name except the last as a "
 * harg = " line, sets verbose from a "-v" among the echoed ones, and writes the last argument into
 * the caller's string, padded or cut to that string's width. Messages are caught in string streams
 * through set_message_streams and reset to nullptr after each call.
 */
#include "read_util_module.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "message_streams.hpp"
#include "run_program.hpp"
#include "text.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

struct ScanCase {
  std::vector<std::string> args;  // after the program name
  std::string out;
  bool verbose;
  std::string file_name;  // without its padding
};

TEST(ReadUtilModule, ArgumentsEchoesAllButTheLastAndTakesTheLastAsFileName) {
  const ScanCase cases[] = {
      {{"-v", "data.nc"}, " harg = -v\n", true, "data.nc"},
      {{"data.nc"}, "", false, "data.nc"},
      {{"-x", "-v", "data.nc"}, " harg = -x\n harg = -v\n", true, "data.nc"},
      {{}, "", false, ""},
      {{"data.nc", "-v"}, " harg = data.nc\n", false, "-v"},
      {{"-v ", " -v", "f"}, " harg = -v\n harg =  -v\n", true, "f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> process_arguments = {"scan"};
    process_arguments.insert(process_arguments.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    set_message_streams(&out, &err);
    // Filled with 200 'x', so the check shows the padding overwrites the whole width.
    std::string file_name(200, 'x');
    // Starts opposite to the expected value, so a call that left verbose untouched would fail.
    bool verbose = !c.verbose;
    arguments(process_arguments, file_name, verbose);
    set_message_streams(nullptr, nullptr);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(verbose, c.verbose);
    EXPECT_EQ(file_name, padded(c.file_name, 200));
  }
}

TEST(ReadUtilModule, FileNameIsCutToItsWidthAnd120Characters) {
  const std::string long_name(130, 'n');
  std::string narrow(4, ' ');
  bool verbose = true;
  // Width 4 keeps "data" of "data.nc"; verbose goes from true to false because no "-v" is echoed.
  arguments({"scan", "data.nc"}, narrow, verbose);
  EXPECT_EQ(narrow, "data");
  EXPECT_FALSE(verbose);

  std::string wide(125, 'x');
  // 130 characters into a width of 125 are cut to 120, and the rest is padded with 5 spaces.
  arguments({"scan", long_name}, wide, verbose);
  std::string expected(120, 'n');
  expected.append(5, ' ');
  EXPECT_EQ(wide, expected);
}

TEST(ReadUtilModule, HelpPrintsTheUsageAndStopsWithoutFailure) {
  // Runs in a child process because "-h" ends the process with exit status 0 and "STOP" on the
  // error stream.
  const ChildResult result = run_in_child([] {
    set_message_streams(nullptr, nullptr);
    std::string file_name(20, ' ');
    bool verbose = false;
    arguments({"./scan", "-h", "data.nc"}, file_name, verbose);
  });
  EXPECT_EQ(result.exit_status, 0) << describe(result);
  EXPECT_EQ(result.out,
            " harg = -h\n"
            "\n"
            "Usage: ./scan [-v] v2file \n"
            "        -v     : Print extra info\n"
            "        v3file : VARAv3 file name to read.\n"
            "        -h     : print this help message and exit.\n"
            "\n");
  EXPECT_EQ(result.err, "STOP\n");
}

}  // namespace
