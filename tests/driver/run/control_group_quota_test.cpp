// The CPU quota read from a control-group tree: trees made in a scratch
// directory, in the layouts of the unified hierarchy and of the older cpu
// controller, stand for /sys/fs/cgroup, and a file of their lines for
// /proc/self/cgroup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "control_group_quota.hpp"
#include "run_program.hpp"

using tevanor::control_group_cpus;
using tevanor::test::TempDir;

namespace {

// One quota tree: the process's group lines, the files to create under the mount, and the expected
// CPU count. The count is nullopt when no limit applies.
struct QuotaCase {
  const char* name;
  const char* own_groups;                                 // as /proc/self/cgroup
  std::vector<std::pair<const char*, const char*>> files;  // path under the mount, content
  std::optional<int> cpus;
};

// Shown by name in the test's output.
void PrintTo(const QuotaCase& c, std::ostream* out) { *out << c.name; }

// Creates the parent directories first, so nested group paths can be written in one call.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

class ControlGroupQuota : public ::testing::TestWithParam<QuotaCase> {};

// Builds the case's tree under a scratch mount and compares control_group_cpus with the expected
// count.
TEST_P(ControlGroupQuota, AllowsTheWholeCpusOfTheSmallestQuotaOnTheGroupsPath) {
  const QuotaCase& c = GetParam();
  const TempDir tree;
  const std::filesystem::path mount = tree / "cgroup";
  std::filesystem::create_directories(mount);
  for (const auto& [path, content] : c.files) write_file(mount / path, content);
  write_file(tree / "own", c.own_groups);
  EXPECT_EQ(control_group_cpus(tree / "own", mount), c.cpus);
}

// Each quota is divided by its period, rounded down, but never below one CPU: 350000 / 100000 =
// 3.5 gives 3, and 50000 / 100000 gives 1. The word max, or -1, means no limit. Every group from
// the process's own group up to the root counts, and the smallest count wins, as in step_0 max,
// job_7 4, slurm max, which gives 4. Older-layout lines count only when their controller list
// names cpu, in either order. Across both hierarchies the smaller count wins. Malformed lines and
// unreadable quota files add no limit.
const QuotaCase kCases[] = {
    {"UnifiedNoLimit", "0::/job\n", {{"job/cpu.max", "max 100000\n"}}, std::nullopt},
    {"UnifiedTwoCpus", "0::/job\n", {{"job/cpu.max", "200000 100000\n"}}, 2},
    {"UnifiedPartOfACpuIsOne", "0::/job\n", {{"job/cpu.max", "50000 100000\n"}}, 1},
    {"UnifiedPartCpusRoundDown", "0::/job\n", {{"job/cpu.max", "350000 100000\n"}}, 3},
    {"UnifiedParentBoundsChild",
     "0::/slurm/job_7/step_0\n",
     {{"slurm/job_7/step_0/cpu.max", "max 100000\n"},
      {"slurm/job_7/cpu.max", "400000 100000\n"},
      {"slurm/cpu.max", "max 100000\n"}},
     4},
    {"UnifiedChildBelowParent",
     "0::/a/b\n",
     {{"a/b/cpu.max", "100000 100000\n"}, {"a/cpu.max", "600000 100000\n"}},
     1},
    {"UnifiedRootGroup", "0::/\n", {{"cpu.max", "300000 100000\n"}}, 3},
    {"UnifiedGroupNotShownByTheMount", "0::/outside/job\n", {}, std::nullopt},
    {"CpuControllerNoLimit",
     "4:cpu,cpuacct:/job\n",
     {{"cpu,cpuacct/job/cpu.cfs_quota_us", "-1\n"},
      {"cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
     std::nullopt},
    {"CpuControllerFourCpus",
     "4:cpuacct,cpu:/job\n",
     {{"cpuacct,cpu/job/cpu.cfs_quota_us", "400000\n"},
      {"cpuacct,cpu/job/cpu.cfs_period_us", "100000\n"}},
     4},
    {"OtherControllersIgnored",
     "5:cpuset:/job\n3:memory:/job\n",
     {{"cpuset/job/cpu.cfs_quota_us", "100000\n"},
      {"cpuset/job/cpu.cfs_period_us", "100000\n"},
      {"memory/job/cpu.cfs_quota_us", "100000\n"},
      {"memory/job/cpu.cfs_period_us", "100000\n"}},
     std::nullopt},
    {"BothHierarchiesSmallestWins",
     "4:cpu:/job\n0::/job\n",
     {{"cpu/job/cpu.cfs_quota_us", "300000\n"},
      {"cpu/job/cpu.cfs_period_us", "100000\n"},
      {"job/cpu.max", "500000 100000\n"}},
     3},
    {"UnreadableAndMalformedLinesPassedOver",
     "garbage\n7:cpu\n0::/job\n",
     {{"job/cpu.max", "not a quota\n"}},
     std::nullopt},
};

// Each instance takes its case's name as its test name.
INSTANTIATE_TEST_SUITE_P(Trees, ControlGroupQuota, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A groups file that does not exist gives no limit.
TEST(ControlGroupQuotaFile, NoneWhenTheProcessListsNoGroups) {
  const TempDir tree;
  EXPECT_EQ(control_group_cpus(tree / "absent", tree.path()), std::nullopt);
}

}  // namespace
