#include "thread_count_limit.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace tevanor {

namespace {

constexpr const char* kPidMaxFile = "/proc/sys/kernel/pid_max";
constexpr const char* kThreadsMaxFile = "/proc/sys/kernel/threads-max";

// The most thread ids Linux has on a 64-bit system (PID_MAX_LIMIT).
constexpr std::uint64_t kMostThreadIds = std::uint64_t{1} << 22;

// The stack a team's start takes on the thread that starts it, per thread:
// twice the runtime's start data.
constexpr std::uint64_t kStackBytesPerThread = 256;
constexpr std::uint64_t kBytesPerKilobyte = 1024;

// The number a kernel setting's file holds; none when it cannot be read.
std::optional<std::uint64_t> setting_value(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::uint64_t value = 0;
  if (!(in >> value)) return std::nullopt;
  return value;
}

// Lowers `limit` to `count` when that is smaller.
void lower(ThreadLimit& limit, std::uint64_t count, std::string reason) {
  if (count >= limit.count) return;
  limit.count = count;
  limit.reason = std::move(reason);
}

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void skip_blanks(std::string_view& text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
}

// One count of the list and the blanks after it, as the runtime reads it
// (strtoul, then a positive value of a signed 64-bit number); none when it
// is not one.
std::optional<std::uint64_t> take_count(std::string_view& text) {
  skip_blanks(text);
  if (text.empty()) return std::nullopt;
  const std::string entry(text.substr(0, text.find(',')));
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(entry.c_str(), &end, 10);
  if (errno != 0 || end == entry.c_str() || static_cast<long>(value) <= 0) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - entry.c_str()));
  skip_blanks(text);
  return value;
}

}  // namespace

ThreadLimit thread_limit(const std::filesystem::path& pid_max,
                         const std::filesystem::path& threads_max,
                         std::optional<std::uint64_t> stack_bytes) {
  ThreadLimit limit{kMostThreadIds, "the thread ids of the system"};
  if (const auto ids = setting_value(pid_max))
    lower(limit, *ids, "the thread ids of the system (" + pid_max.string() + ")");
  if (const auto threads = setting_value(threads_max))
    lower(limit, *threads, "the threads of the system (" + threads_max.string() + ")");
  if (stack_bytes)
    lower(limit, *stack_bytes / kStackBytesPerThread,
          "what a team's start takes of the " + std::to_string(*stack_bytes / kBytesPerKilobyte) +
              " KB stack of the run (ulimit -s)");
  return limit;
}

ThreadLimit system_thread_limit() {
  rlimit stack{};
  std::optional<std::uint64_t> stack_bytes;
  if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
    stack_bytes = stack.rlim_cur;
  return thread_limit(kPidMaxFile, kThreadsMaxFile, stack_bytes);
}

std::optional<std::uint64_t> largest_thread_count(std::string_view value) {
  std::uint64_t largest = 0;
  for (;;) {
    const std::optional<std::uint64_t> count = take_count(value);
    if (!count) return std::nullopt;
    largest = std::max(largest, *count);
    if (value.empty()) return largest;
    if (value.front() != ',') return std::nullopt;
    value.remove_prefix(1);
  }
}

std::string thread_count_fault(std::string_view value, const ThreadLimit& limit) {
  const std::optional<std::uint64_t> count = largest_thread_count(value);
  if (!count || *count <= limit.count) return {};
  const std::string most = std::to_string(limit.count);
  return "tevanor: OMP_NUM_THREADS (\"" + std::string(value) + "\") asks for " +
         std::to_string(*count) + " threads, more than the OpenMP runtime can start here: at most " +
         most + ", " + limit.reason + "; set OMP_NUM_THREADS to at most " + most +
         ", or leave it unset, and run again";
}

}  // namespace tevanor
