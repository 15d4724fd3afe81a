// Every product of a sample forecast, run once on one thread and once on
// four (OMP_NUM_THREADS): every file the runs leave is the same byte for
// byte, and so is standard output but for its CPU time line. And the
// thread settings the OpenMP runtime starts with: the user's where there
// are any, else tevanor's defaults.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

// Sets (or, given no value, unsets) an environment variable for the
// lifetime of the object (children started meanwhile inherit it), then
// puts back what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

const char* const kDataFiles[] = {"swath_std.dat", "sigma_lev.dat", "press_lev.dat",
                                  "basic_std.dat", "bas2d_std.dat", "height_lev.dat",
                                  "height_cyl.dat", "cfads_demo.dat"};

// Standard output without the line of CPU times, which differ from run to run.
std::string without_cpu_times(const std::string& out) {
  std::istringstream in(out);
  std::string line, kept;
  while (std::getline(in, line))
    if (line.find("Elapsed  CPU  Time") == std::string::npos) kept += line + '\n';
  return kept;
}

struct Setting {
  const char* name;
  std::vector<std::string> sample;         // make_sample_history options
  std::vector<std::pair<int, const char*>> arguments;  // positions changed on the command line
};

// Every product on, with the cylinder's tilt tracking and the surface layer.
std::vector<std::pair<int, const char*>> every_product(
    std::vector<std::pair<int, const char*>> more) {
  std::vector<std::pair<int, const char*>> args = {
      {2, "1"}, {3, "1"}, {4, "1"}, {5, "1"}, {6, "1"}, {7, "1"}, {8, "1"}, {9, "1"}, {12, "1"}};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

const Setting kSettings[] = {
    // A coarse domain (DX 0.18): the level products on the refined grid,
    // the basic product from its refined source grid; two frames, the sea
    // level pressure re-reduced, precipitation accumulated.
    {"coarse, refined",
     {"--frames", "2", "--ix", "31", "--jy", "60", "--kz", "11"},
     every_product({{11, "1"}, {27, "1"}, {28, "1"}, {29, "2"}})},
    // A finer domain large enough that the field fills and copies are
    // shared among the threads too; the rim kept, the grid on the storm.
    {"fine",
     {"--frames", "1", "--ix", "61", "--jy", "120", "--kz", "21", "--dx", "0.05", "--dy",
      "0.05"},
     every_product({{10, "1"}, {21, "1"}, {22, "150.0"}, {29, "1"}})},
};

void run_with_threads(const Setting& setting, const TempDir& dir, const std::string& threads) {
  std::vector<std::string> sample_args = {"-o", "history.nc", "--storm-center", "storm_center"};
  sample_args.insert(sample_args.end(), setting.sample.begin(), setting.sample.end());
  const auto sample = run_program(environment("TEVANOR_TOOLS") + "/make_sample_history",
                                  sample_args, dir.path());
  ASSERT_EQ(sample.exit_status, 0) << sample.err;
  auto args = tevanor_arguments("history.nc");
  for (const auto& [position, value] : setting.arguments) set_argument(args, position, value);
  const ScopedEnvironment env("OMP_NUM_THREADS", threads);
  const auto run = run_program(environment("TEVANOR_BIN"), args, dir.path());
  ASSERT_EQ(run.exit_status, 0) << describe(run);
  write_file(dir / "stdout.txt", without_cpu_times(run.out));
  write_file(dir / "stderr.txt", run.err);
}

}  // namespace

TEST(ThreadCount, EveryOutputFileIsTheSameOnOneThreadAndOnFour) {
  for (const Setting& setting : kSettings) {
    SCOPED_TRACE(setting.name);
    const TempDir one, four;
    run_with_threads(setting, one, "1");
    run_with_threads(setting, four, "4");
    const auto names = directory_entries(one.path());
    ASSERT_EQ(names, directory_entries(four.path()));
    for (const char* data : kDataFiles)
      EXPECT_FALSE(read_file(one / data).empty()) << data << " is empty";
    for (const std::string& name : names)
      EXPECT_TRUE(read_file(one / name) == read_file(four / name)) << name << " differs";
  }
}

namespace {

// Limits the test's thread (and the children it starts meanwhile, as
// taskset would) to at most two of its CPUs, then puts its mask back.
class ScopedTwoCpus {
 public:
  ScopedTwoCpus() {
    sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu)
      if (CPU_ISSET(cpu, &before_)) CPU_SET(cpu, &two);
    count_ = CPU_COUNT(&two);
    sched_setaffinity(0, sizeof two, &two);
  }
  ~ScopedTwoCpus() { sched_setaffinity(0, sizeof before_, &before_); }
  ScopedTwoCpus(const ScopedTwoCpus&) = delete;
  ScopedTwoCpus& operator=(const ScopedTwoCpus&) = delete;
  int count() const { return count_; }

 private:
  cpu_set_t before_;
  int count_ = 0;
};

const char* const kThreadSettings[] = {"OMP_NUM_THREADS", "OMP_WAIT_POLICY", "GOMP_SPINCOUNT"};

struct ThreadCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> user;  // the user's settings
  std::vector<std::string> shown;  // lines the runtime shows (its count of CPUs: %d)
};

// What the runtime starts with, as it shows it with OMP_DISPLAY_ENV. By
// default one thread per CPU of the affinity mask, and a short spin; with
// any setting of the user, the runtime's own meaning of it and its own
// defaults for the rest (a spin count of 300000).
const ThreadCase kThreadCases[] = {
    {"no setting", {}, {"OMP_NUM_THREADS = '%d'", "GOMP_SPINCOUNT = '3000'"}},
    {"OMP_NUM_THREADS",
     {{"OMP_NUM_THREADS", "3"}},
     {"OMP_NUM_THREADS = '3'", "GOMP_SPINCOUNT = '300000'"}},
    {"OMP_WAIT_POLICY passive",
     {{"OMP_WAIT_POLICY", "passive"}},
     {"OMP_NUM_THREADS = '%d'", "OMP_WAIT_POLICY = 'PASSIVE'", "GOMP_SPINCOUNT = '0'"}},
    {"OMP_WAIT_POLICY active",
     {{"OMP_WAIT_POLICY", "active"}},
     {"OMP_WAIT_POLICY = 'ACTIVE'", "GOMP_SPINCOUNT = '30000000000'"}},
    {"GOMP_SPINCOUNT", {{"GOMP_SPINCOUNT", "7"}}, {"GOMP_SPINCOUNT = '7'"}},
};

std::optional<std::string> users_value(const ThreadCase& c, const std::string& name) {
  for (const auto& [setting, value] : c.user)
    if (setting == name) return value;
  return std::nullopt;
}

// A shown line with the count of CPUs in place of %d.
std::string with_cpus(std::string line, int cpus) {
  if (const auto at = line.find("%d"); at != std::string::npos)
    line.replace(at, 2, std::to_string(cpus));
  return line;
}

}  // namespace

TEST(ThreadCount, TheRuntimeStartsWithTheUsersSettingsOrTheDefaultsOnTheCpusOfTheMask) {
  const ScopedTwoCpus cpus;
  const ScopedEnvironment display("OMP_DISPLAY_ENV", "verbose");
  for (const ThreadCase& c : kThreadCases) {
    SCOPED_TRACE(c.name);
    // Each of the settings as the case has it, the others unset.
    std::optional<ScopedEnvironment> settings[std::size(kThreadSettings)];
    for (std::size_t n = 0; n < std::size(kThreadSettings); ++n)
      settings[n].emplace(kThreadSettings[n], users_value(c, kThreadSettings[n]));
    const TempDir dir;
    // No arguments: the run ends at once, after the runtime has shown its settings.
    const auto run = run_program(environment("TEVANOR_BIN"), {}, dir.path());
    for (const std::string& line : c.shown)
      EXPECT_NE(run.err.find(with_cpus(line, cpus.count())), std::string::npos)
          << with_cpus(line, cpus.count()) << " not in\n" << run.err;
  }
}
