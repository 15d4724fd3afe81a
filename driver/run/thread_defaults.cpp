// The threads' defaults, set before the OpenMP runtime starts.
//
// Without a thread setting from the user (none of OMP_NUM_THREADS,
// OMP_WAIT_POLICY and GOMP_SPINCOUNT in the environment), the parallel
// loops take one thread per CPU the process may use: those of its affinity
// mask (taskset, a scheduler's binding), and no more than the CPU quota of
// its control group allows. A thread that waits for work spins for a short
// while, then sleeps, so that a run beside other work gives its cores back
// (docs/design.md says why). With any of the three set, the runtime
// follows the user's settings, and its own defaults for the others.
//
// The runtime linked from its static archive reads its environment in a
// constructor; the one here runs before it (its priority comes first) and
// sets the defaults in the environment the runtime reads. This file is
// linked into the program itself rather than the driver library, so that
// it is there although nothing calls it. A runtime loaded as a shared
// library has started before the program's constructors, and keeps its
// own defaults.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

// The environment variables of a thread setting from the user.
constexpr std::array<const char*, 3> kUserThreadSettings = {"OMP_NUM_THREADS", "OMP_WAIT_POLICY",
                                                            "GOMP_SPINCOUNT"};

// How many times a waiting thread checks for work before it sleeps: about
// a tenth of a millisecond on a current processor (the runtime's own
// default spins a hundred times as long).
constexpr const char* kDefaultSpinCount = "3000";

// Constructors of this priority run before those of no priority, the
// runtime's among them.
constexpr int kBeforeTheRuntime = 101;

constexpr const char* kOwnControlGroups = "/proc/self/cgroup";
constexpr const char* kControlGroupMount = "/sys/fs/cgroup";

// The CPUs of the affinity mask; all online CPUs when it cannot be read.
int affinity_cpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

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
// above it: each bounds the groups under it. A group that a container's
// own mount does not show is passed over.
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

// The CPU quota of the process's control groups, in whole CPUs: from the
// unified hierarchy ("0::/path") or the cpu controller ("N:cpu,...:/path").
std::optional<int> control_group_cpus() {
  std::ifstream in(kOwnControlGroups);
  const std::filesystem::path mount = kControlGroupMount;
  std::string line;
  std::optional<int> smallest;
  while (std::getline(in, line)) {
    const auto first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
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

// The CPUs the process may use.
int usable_cpus() {
  const int cpus = affinity_cpus();
  return std::min(cpus, control_group_cpus().value_or(cpus));
}

bool user_sets_threads() {
  return std::any_of(kUserThreadSettings.begin(), kUserThreadSettings.end(),
                     [](const char* name) { return std::getenv(name) != nullptr; });
}

[[gnu::constructor(kBeforeTheRuntime)]] void set_thread_defaults() {
  if (user_sets_threads()) return;
  ::setenv("OMP_NUM_THREADS", std::to_string(usable_cpus()).c_str(), 1);
  ::setenv("GOMP_SPINCOUNT", kDefaultSpinCount, 1);
}

}  // namespace
