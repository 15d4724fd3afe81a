// One arithmetic in every build: the suite's own program (a Debug or a
// sanitizer build) and the program as the Release build makes it
// (TEVANOR_RELEASE_BIN) each run the sample forecast with every product
// on, two frames of a file each, in a directory of their own. Every file
// they write, and what they print but the CPU time, must be the same bytes.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "directory_snapshot.hpp"
#include "run_program.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

constexpr int kFrames = 2;
const std::vector<std::string> kFrameFiles = {"history.nc_001", "history.nc_002"};
// The line of the run summary that differs from run to run.
constexpr std::string_view kCpuTimeLine = " Elapsed  CPU  Time";

// The sample's arguments: every product and the tilt tracking on, the
// surface layer on, domain 1.
std::vector<std::string> every_product(const std::string& history) {
  std::vector<std::string> args = tevanor_arguments(history);
  for (int pos : {2, 3, 4, 5, 6, 7, 8, 9, 12}) set_argument(args, pos, "1");
  set_argument(args, 29, std::to_string(kFrames));
  return args;
}

std::string without_cpu_time(const std::string& text) {
  std::istringstream in(text);
  std::string kept, line;
  while (std::getline(in, line))
    if (!line.starts_with(kCpuTimeLine)) kept += line + '\n';
  return kept;
}

// The files of a run directory, and standard output and the error stream
// of each frame's run, as files of the snapshot.
Snapshot run_sample(const std::string& program, const TempDir& inputs,
                    const std::filesystem::path& dir) {
  std::filesystem::create_directory(dir);
  std::filesystem::copy_file(inputs / "storm_center", dir / "storm_center");
  Snapshot printed;
  for (const std::string& frame : kFrameFiles) {
    const ChildResult r = run_program(program, every_product((inputs / frame).string()), dir);
    EXPECT_EQ(r.exit_status, 0) << program << " " << frame << "\n" << r.err;
    printed[frame + ".out"] = without_cpu_time(r.out);
    printed[frame + ".err"] = r.err;
  }
  Snapshot files = snapshot(dir);
  files.merge(printed);
  return files;
}

// Where two contents first differ, for the message.
std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "byte " + std::to_string(at) + " of " + std::to_string(a.size()) + " and " +
         std::to_string(b.size());
}

}  // namespace

TEST(EveryBuild, WritesTheBytesOfTheReleaseBuild) {
  const std::string own = environment("TEVANOR_BIN");
  const std::string release = environment("TEVANOR_RELEASE_BIN");
  ASSERT_FALSE(release.empty()) << "TEVANOR_RELEASE_BIN is not set";
  if (std::filesystem::equivalent(own, release)) GTEST_SKIP() << "this is the Release build";
  TempDir dir;
  const ChildResult sample =
      run_program(environment("TEVANOR_TOOLS") + "/make_sample_history",
                  {"-o", "history.nc", "--frames", std::to_string(kFrames), "--per-frame",
                   "--interval", "180", "--storm-center", "storm_center"},
                  dir.path());
  ASSERT_EQ(sample.exit_status, 0) << sample.err;

  const Snapshot expected = run_sample(release, dir, dir / "release");
  const Snapshot found = run_sample(own, dir, dir / "own");
  EXPECT_GT(expected.size(), 2 * kFrameFiles.size() + 20);
  for (const std::string& difference : differences(found, expected)) {
    const std::string name = difference.substr(difference.find(' ') + 1);
    ADD_FAILURE() << difference
                  << (found.count(name) && expected.count(name)
                          ? " at " + first_difference(found.at(name), expected.at(name))
                          : "");
  }
}
