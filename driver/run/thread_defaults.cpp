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
//
// A thread count the runtime cannot start (thread_count_limit.hpp) ends
// the run here, with the program's own line and status, before the
// runtime reads it.
#include "control_group_quota.hpp"
#include "output_file.hpp"
#include "stop.hpp"
#include "thread_count_limit.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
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

// The CPUs the process may use.
int usable_cpus() {
  const int cpus = affinity_cpus();
  return std::min(cpus, tevanor::control_group_cpus(kOwnControlGroups, kControlGroupMount)
                            .value_or(cpus));
}

bool user_sets_threads() {
  return std::any_of(kUserThreadSettings.begin(), kUserThreadSettings.end(),
                     [](const char* name) { return std::getenv(name) != nullptr; });
}

// Ends the run when OMP_NUM_THREADS asks for more threads than the
// runtime can start. Nothing of the run has begun: the line goes straight
// to the error stream.
void refuse_unstartable_thread_count() {
  const char* value = std::getenv("OMP_NUM_THREADS");
  if (value == nullptr || !tevanor::largest_thread_count(value)) return;
  std::string line = tevanor::thread_count_fault(value, tevanor::system_thread_limit());
  if (line.empty()) return;
  line += '\n';
  (void)tevanor::write_all(STDERR_FILENO, line);
  std::_Exit(tevanor::kStopDiagnostic);
}

[[gnu::constructor(kBeforeTheRuntime)]] void set_thread_defaults() {
  refuse_unstartable_thread_count();
  if (user_sets_threads()) return;
  ::setenv("OMP_NUM_THREADS", std::to_string(usable_cpus()).c_str(), 1);
  ::setenv("GOMP_SPINCOUNT", kDefaultSpinCount, 1);
}

}  // namespace
