// The CPU quota of the process's control groups.
#pragma once

#include <filesystem>
#include <optional>

namespace tevanor {

// The whole CPUs (at least one) that the CPU quotas of the control groups
// listed in `own_groups` allow: the smallest quota of each listed group and
// of the groups above it. `own_groups` is in the format of
// /proc/self/cgroup, where "0::/PATH" names a group of the unified
// hierarchy mounted at `mount` (its cpu.max) and "N:cpu,...:/PATH" one of
// the older cpu controller mounted at `mount`/"cpu,..." (its
// cpu.cfs_quota_us and cpu.cfs_period_us). None when no group sets a quota,
// or the files cannot be read; a group the mount does not show (a
// container's) is passed over.
std::optional<int> control_group_cpus(const std::filesystem::path& own_groups,
                                      const std::filesystem::path& mount);

}  // namespace tevanor
