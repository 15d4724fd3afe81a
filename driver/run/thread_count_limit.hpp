// The thread counts the OpenMP runtime can start, so that a count the user
// sets in OMP_NUM_THREADS beyond them is refused before the runtime reads
// it (thread_defaults.cpp).
//
// The runtime takes OMP_NUM_THREADS as a list of positive whole numbers
// ("8", "8,2": the threads of a team at each level of nesting); a value it
// does not take so (a word, 0, a number beyond 64 bits) it says so of and
// replaces by its default. A count it takes, it starts at the first
// parallel loop, and a count beyond what the system can run is not
// refused there but ends the process: its team's start data go on the
// stack of the thread that starts the team (about 128 bytes a thread), so
// a count beyond the stack crashes the run; its team block (about 224
// bytes a thread) is allocated at once, so a count beyond memory ends it
// with the runtime's own line ("libgomp: Out of memory allocating ...",
// status 1); and it keeps counts in 32 bits, so 2^32 crashes it and
// 2^32 + 1 gives one thread. So the most threads of a team are the fewest
// of
//   - the thread ids of the system (/proc/sys/kernel/pid_max, at most
//     2^22 on Linux, which also holds when the file cannot be read): no
//     more threads can exist at once;
//   - the threads of the system (/proc/sys/kernel/threads-max), which the
//     kernel sets from the memory so that their own structures take an
//     eighth of it, far more than their team blocks take;
//   - the stack of the run's first thread, which starts the frame's teams
//     (ulimit -s), at 256 bytes a thread: twice the start data, the rest
//     left to the calls the loop makes.
// A count within them either runs, or its threads cannot all be created,
// which the run reports as its own failure (thread_team.hpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tevanor {

struct ThreadLimit {
  std::uint64_t count = 0;  // the most threads of a team
  std::string reason;       // what sets it, for the message
};

// The limit of a system whose pid_max and threads-max files are those
// given (a file that cannot be read sets no limit) and whose first thread
// has a stack of `stack_bytes` (none: unlimited).
ThreadLimit thread_limit(const std::filesystem::path& pid_max,
                         const std::filesystem::path& threads_max,
                         std::optional<std::uint64_t> stack_bytes);

// The limit of the system the program runs on.
ThreadLimit system_thread_limit();

// The largest count of an OMP_NUM_THREADS value, read as the runtime reads
// it; none when the runtime does not take the value.
std::optional<std::uint64_t> largest_thread_count(std::string_view value);

// Why the run refuses the OMP_NUM_THREADS value `value`, whose largest
// count is above the limit; empty when it is not:
//   tevanor: OMP_NUM_THREADS ("99999999999") asks for 99999999999 threads,
//   more than the OpenMP runtime can start here: at most 32768, the thread
//   ids of the system (/proc/sys/kernel/pid_max); set OMP_NUM_THREADS to at
//   most 32768, or leave it unset, and run again
std::string thread_count_fault(std::string_view value, const ThreadLimit& limit);

}  // namespace tevanor
