#include "control_group_quota.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tevanor {
namespace {

// The whole CPUs a quota of `quota` microseconds of CPU time per `period`
// allows, at least one; none for a quota that is not positive (no limit).
std::optional<int> quota_cpus(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  return static_cast<int>(std::max(1LL, quota / period));
}

// The quota of a control group of the unified hierarchy: cpu.max holds
// "max PERIOD" or "QUOTA PERIOD".
std::optional<int> unified_quota(const std::filesystem::path& group) {
  std::ifstream in(group / "cpu.max");
  std::string quota;
  long long period = 0;
  if (!(in >> quota >> period) || quota == "max") return std::nullopt;
  return quota_cpus(std::atoll(quota.c_str()), period);
}

// The quota of a group of the older cpu controller (-1 for none).
std::optional<int> cpu_controller_quota(const std::filesystem::path& group) {
  std::ifstream quota_in(group / "cpu.cfs_quota_us"), period_in(group / "cpu.cfs_period_us");
  long long quota = 0, period = 0;
  if (!(quota_in >> quota) || !(period_in >> period)) return std::nullopt;
  return quota_cpus(quota, period);
}

// The smallest quota of the group at `path` below `mount` and of the groups
// above it: each bounds the groups under it.
template <class Quota>
std::optional<int> smallest_quota(const std::filesystem::path& mount, const std::string& path,
                                  Quota quota_of) {
  std::optional<int> smallest;
  for (std::filesystem::path group = std::filesystem::path(path).relative_path();;
       group = group.parent_path()) {
    if (const std::optional<int> q = quota_of(mount / group))
      smallest = std::min(smallest.value_or(*q), *q);
    if (group.empty()) return smallest;
  }
}

// Whether the comma-separated controllers of a line of /proc/self/cgroup
// name the cpu controller.
bool names_cpu_controller(const std::string& controllers) {
  std::istringstream in(controllers);
  std::string name;
  while (std::getline(in, name, ','))
    if (name == "cpu") return true;
  return false;
}

}  // namespace

std::optional<int> control_group_cpus(const std::filesystem::path& own_groups,
                                      const std::filesystem::path& mount) {
  std::ifstream in(own_groups);
  std::string line;
  std::optional<int> smallest;
  while (std::getline(in, line)) {
    const auto first = line.find(':');
    if (first == std::string::npos) continue;
    const auto second = line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    std::optional<int> q;
    if (controllers.empty())
      q = smallest_quota(mount, path, unified_quota);
    else if (names_cpu_controller(controllers))
      q = smallest_quota(mount / controllers, path, cpu_controller_quota);
    if (q) smallest = std::min(smallest.value_or(*q), *q);
  }
  return smallest;
}

}  // namespace tevanor
