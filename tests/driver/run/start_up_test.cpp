#include "start_up.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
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

// A product of two normal numbers whose exact value, 2^-140, is denormal:
// true when the result is kept as that denormal (bits 0x200, read as an
// integer so that the comparison does not take it as an operand).
bool denormal_product_is_kept() {
  volatile float a = 0x1p-70f;
  volatile float b = 0x1p-70f;
  volatile float product = a * b;
  return std::bit_cast<std::uint32_t>(static_cast<float>(product)) == 0x200u;
}

// The arguments of a run with the swath product alone.
std::vector<std::string> swath_run_words() {
  return {"tevanor", "none.nc", "0", "0", "0", "1", "0", "0", "0", "0", "0", "0", "0", "1",
          "E", "9", "2023081500", "10.", "20.", "0", "0", "0", "300", "0", "0", "TEVA",
          "0", "0", "0", "21"};
}

RunContext start_up_with(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  return start_up(static_cast<int>(argv.size()), argv.data());
}

// Exit status of a child: 0 when both hold, 1 when a denormal operand is
// not taken as zero, 2 when a denormal result is not kept.
int denormal_mode_status() {
  if (!twice_denormal_is_zero()) return 1;
  return denormal_product_is_kept() ? 0 : 2;
}

TEST(StartUp, DenormalOperandsAreTreatedAsZeroAndDenormalResultsKept) {
  const ChildResult plain = run_in_child([] {
    ::_exit(!twice_denormal_is_zero() && denormal_product_is_kept() ? 0 : 1);
  });
  EXPECT_EQ(plain.exit_status, 0) << "denormals are not kept by default here";
  const ChildResult switched = run_in_child([] {
    treat_denormals_as_zero();
    ::_exit(denormal_mode_status());
  });
  TempDir dir;
  write_file(dir / "storm_center", "20.0 -70.0 0\n");
  const ChildResult started = run_in_child(
      [] {
        set_message_streams(nullptr, nullptr);
        RunContext run = start_up_with(swath_run_words());
        ::_exit(denormal_mode_status());
      },
      dir.path());
#if defined(__x86_64__) || defined(__SSE2__)
  EXPECT_EQ(switched.exit_status, 0) << describe(switched);
  EXPECT_EQ(started.exit_status, 0) << describe(started);
#endif
}

TEST(StartUp, SetsTheDebugLevelAndOpensTheSelectedFiles) {
  TempDir dir;
  write_file(dir / "storm_center", "20.0 -70.0 0\n");
  const ChildResult result = run_in_child(
      [] {
        set_message_streams(nullptr, nullptr);
        RunContext run = start_up_with(swath_run_words());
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
                                      "fcst_track.txt", "storm_center", "swath_std.ctl",
                                      "swath_std.dat", "tevanor.lock"}));
}

}  // namespace
