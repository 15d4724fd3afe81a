#include "start_up.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "float_mode.hpp"
#include "message_streams.hpp"
#include "qmx_error.hpp"
#include "run_program.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

// Twice a denormal number, computed at run time.
bool twice_denormal_is_zero() {
  volatile float tiny = 1.0e-40f;
  volatile float twice = tiny * 2.0f;
  return twice == 0.0f;
}

TEST(StartUp, DenormalOperandsAreTreatedAsZero) {
  const ChildResult plain = run_in_child([] { ::_exit(twice_denormal_is_zero() ? 1 : 0); });
  EXPECT_EQ(plain.exit_status, 0) << "denormals are not kept by default here";
  const ChildResult flushed = run_in_child([] {
    treat_denormals_as_zero();
    ::_exit(twice_denormal_is_zero() ? 0 : 1);
  });
#if defined(__x86_64__) || defined(__SSE2__)
  EXPECT_EQ(flushed.exit_status, 0);
#endif
}

TEST(StartUp, SetsTheDebugLevelAndOpensTheSelectedFiles) {
  TempDir dir;
  const ChildResult result = run_in_child(
      [] {
        set_message_streams(nullptr, nullptr);
        std::vector<std::string> words = {
            "tevanor", "none.nc", "0", "0", "0", "1", "0", "0", "0", "0", "0", "0", "0", "1",
            "E", "9", "2023081500", "10.", "20.", "0", "0", "0", "300", "0", "0", "TEVA",
            "0", "0", "0", "21"};
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        RunContext run = start_up(static_cast<int>(argv.size()), argv.data());
        std::int32_t level = 0;
        get_qmx_debug_level(level);
        const bool ok = level == 2 && run.config.switches.basin_code == "EP" &&
                        run.config.settings.cyclone_number == "9 " &&
                        run.config.settings.aspect_ratio == 0.8f &&
                        run.output_files.file(OutputFileId::SwathStdDat).is_open() &&
                        run.cpu_timer.total_elapsed() >= run.cpu_timer.user_elapsed() - 0.01f;
        ::_exit(ok ? 0 : 1);
      },
      dir.path());
  EXPECT_EQ(result.exit_status, 0) << describe(result);
  // The child ended in the middle of the run, so its lock file is left
  // (as by a killed run).
  EXPECT_EQ(directory_entries(dir.path()),
            (std::vector<std::string>{"atcf_track.msg", "atcf_track.txt", "fcst_track.msg",
                                      "fcst_track.txt", "swath_std.ctl", "swath_std.dat",
                                      "tevanor.lock"}));
}

}  // namespace
