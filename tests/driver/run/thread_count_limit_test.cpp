// The thread counts the OpenMP runtime can start: OMP_NUM_THREADS read as
// the runtime reads it, the limits of made-up systems, and the program
// refusing a count beyond them before the runtime starts.
#include "thread_count_limit.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "bounded_child.hpp"
#include "exit_statuses.hpp"
#include "tevanor_args.hpp"

using namespace tevanor;

namespace {

// Each value is read the way the OpenMP runtime reads it: the largest count of a comma-separated
// list, with blanks allowed around the numbers and commas, or no value when the runtime would not
// take it and would use its default; 9223372036854775807 is still taken, and one more is not.
TEST(ThreadCountLimit, CountsAreReadAsTheRuntimeReadsThem) {
  const struct {
    const char* value;
    std::optional<std::uint64_t> largest;
  } cases[] = {
      {"8", 8},
      {" 8 ", 8},
      {"+8", 8},
      {"4,2", 4},
      {"2 , 99999999999", 99999999999},
      {"9223372036854775807", 9223372036854775807ULL},
      // What the runtime does not take, and replaces by its default.
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"3x", std::nullopt},
      {"0", std::nullopt},
      {"-3", std::nullopt},
      {"4,", std::nullopt},
      {"4 2", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  // The value is streamed with the failure so that a failing case names its input.
  for (const auto& c : cases) EXPECT_EQ(largest_thread_count(c.value), c.largest) << c.value;
}

TEST(ThreadCountLimit, TheFewestOfTheSystemsThreadIdsItsThreadsAndTheStackAllow) {
  test::TempDir dir;
  const auto pid_max = dir / "pid_max", threads_max = dir / "threads-max";
  // Builds a made-up system from two files in the temporary directory, so thread_limit never reads
  // the real system files.
  const auto limit_of = [&](const char* ids, const char* threads,
                            std::optional<std::uint64_t> stack) {
    // Removing both files first lets a null entry leave its file absent rather than holding the
    // previous case's content.
    std::filesystem::remove(pid_max);
    std::filesystem::remove(threads_max);
    if (ids) std::ofstream(pid_max) << ids;
    if (threads) std::ofstream(threads_max) << threads;
    return thread_limit(pid_max, threads_max, stack);
  };
  const std::string ids = "the thread ids of the system (" + pid_max.string() + ")";
  const std::string threads = "the threads of the system (" + threads_max.string() + ")";
  const struct {
    const char* what;
    const char* pid_max;
    const char* threads_max;
    std::optional<std::uint64_t> stack_bytes;
    std::uint64_t count;
    std::string reason;
  } cases[] = {
      {"thread ids", "32768\n", "192688\n", std::uint64_t{8} << 20, 32768, ids},
      {"threads", "4194304\n", "30000\n", std::uint64_t{8} << 20, 30000, threads},
      {"an 8 MB stack", "4194304\n", "1000000\n", std::uint64_t{8} << 20, 32768,
       "what a team's start takes of the 8192 KB stack of the run (ulimit -s)"},
      {"an unlimited stack", "4194304\n", "1000000\n", std::nullopt, 1000000, threads},
      {"files that cannot be read", nullptr, "many\n", std::nullopt, 4194304,
       "the thread ids of the system"},
  };
  // The count is the smallest of the two files' numbers and the stack's bound; an absent stack
  // bound (nullopt) drops that bound, and unreadable files give a reason without a path.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ThreadLimit limit = limit_of(c.pid_max, c.threads_max, c.stack_bytes);
    EXPECT_EQ(limit.count, c.count);
    EXPECT_EQ(limit.reason, c.reason);
  }
}

TEST(ThreadCountLimit, ACountBeyondTheLimitIsRefusedNamingIt) {
  // The limit is given directly, so the message's wording is checked on its own, apart from any
  // system.
  const ThreadLimit limit{32768, "the thread ids of the system (/proc/sys/kernel/pid_max)"};
  EXPECT_EQ(thread_count_fault("99999999999", limit),
            "tevanor: OMP_NUM_THREADS (\"99999999999\") asks for 99999999999 threads, more than "
            "the OpenMP runtime can start here: at most 32768, the thread ids of the system "
            "(/proc/sys/kernel/pid_max); set OMP_NUM_THREADS to at most 32768, or leave it "
            "unset, and run again");
  // Only the prefix is compared; of "8, 40000" the larger count, 40000, is the one named.
  EXPECT_EQ(thread_count_fault("8, 40000", limit).substr(0, 60),
            "tevanor: OMP_NUM_THREADS (\"8, 40000\") asks for 40000 threads");
  // Counts within the limit, and values the runtime would not take, give an empty string, meaning
  // no fault.
  for (const char* within : {"32768", "1", "8,2", "abc", "0"})
    EXPECT_EQ(thread_count_fault(within, limit), "") << within;
}

// The program ends before the runtime starts, with its own line and status
// instead of the runtime's line "libgomp: Out of memory allocating ...". A
// stack of 1 MB makes the limit 4096 on any system.
TEST(ThreadCountLimit, TheProgramRefusesACountTheRuntimeCannotStart) {
  test::TempDir dir;
  // The callback sets the environment and the stack limit for the program's run and reports
  // whether both settings took.
  const auto r = test::run_program_prepared(
      test::environment("TEVANOR_BIN"), test::tevanor_arguments("history.nc"), dir.path(), [] {
        // 1 << 20 bytes is the 1024 KB the message names; an 8 MB stack gave 32768 above, so both
        // limits come to 256 bytes of stack per thread.
        const rlimit stack{rlim_t{1} << 20, rlim_t{1} << 20};
        return ::setenv("OMP_NUM_THREADS", "99999999999", 1) == 0 &&
               ::setrlimit(RLIMIT_STACK, &stack) == 0;
      });
  EXPECT_EQ(r.exit_status, test::kExitDiagnostic) << test::describe(r);
  EXPECT_EQ(r.err,
            "tevanor: OMP_NUM_THREADS (\"99999999999\") asks for 99999999999 threads, more than "
            "the OpenMP runtime can start here: at most 4096, what a team's start takes of the "
            "1024 KB stack of the run (ulimit -s); set OMP_NUM_THREADS to at most 4096, or leave "
            "it unset, and run again\n");
  EXPECT_EQ(r.out, "");
  // No output at all and an empty directory show that the refusal comes before any file, the lock
  // file included, is made.
  EXPECT_EQ(test::directory_entries(dir.path()), std::vector<std::string>{});
}

}  // namespace
