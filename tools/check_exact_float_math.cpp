// Compares the vector exp, log and pow of driver/kernels/exact_float_math
// with std::exp, std::log and std::pow(x, Y) on every one of the 2^32 float
// bit patterns x, on all processors at once, in tevanor's floating-point
// mode (denormal operands read as zero, denormal results kept); prints the
// number of inputs and of differing results per function and exits 1 on any
// difference.
// Run it after a change of the C library or of the kernel (some seconds on
// eight cores); not part of the test run.
//
//   check_exact_float_math [Y]      (Y defaults to 0.28544, the Poisson exponent)
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "exact_float_math.hpp"
#include "float_mode.hpp"

namespace {

constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
constexpr std::uint64_t kBlock = std::uint64_t{1} << 16;

struct Counts {
  std::atomic<std::uint64_t> exp{0}, log{0}, pow{0};
};

bool same(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

void check_block(std::uint64_t start, float y, Counts& counts) {
  std::vector<float> x(kBlock), e(kBlock), l(kBlock), p(kBlock);
  for (std::uint64_t i = 0; i < kBlock; ++i)
    x[i] = std::bit_cast<float>(static_cast<std::uint32_t>(start + i));
  tevanor::exact_expf(x.data(), e.data(), kBlock);
  tevanor::exact_logf(x.data(), l.data(), kBlock);
  tevanor::exact_powf(x.data(), y, p.data(), kBlock);
  for (std::uint64_t i = 0; i < kBlock; ++i) {
    if (!same(e[i], std::exp(x[i]))) ++counts.exp;
    if (!same(l[i], std::log(x[i]))) ++counts.log;
    if (!same(p[i], std::pow(x[i], y))) ++counts.pow;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const float y = argc > 1 ? std::strtof(argv[1], nullptr) : 0.28544f;
  // Set before the threads start, which inherit it.
  tevanor::treat_denormals_as_zero();
  Counts counts;
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> threads;
  const unsigned n = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < n; ++t) {
    threads.emplace_back([&] {
      for (std::uint64_t start; (start = next.fetch_add(kBlock)) < kPatterns;)
        check_block(start, y, counts);
    });
  }
  for (std::thread& t : threads) t.join();
  std::printf("vector forms in use: %s\n", tevanor::exact_float_math_vectorised() ? "yes" : "no");
  std::printf("inputs: %llu\n", static_cast<unsigned long long>(kPatterns));
  std::printf("exp differences: %llu\nlog differences: %llu\npow(x, %a) differences: %llu\n",
              static_cast<unsigned long long>(counts.exp.load()),
              static_cast<unsigned long long>(counts.log.load()), static_cast<double>(y),
              static_cast<unsigned long long>(counts.pow.load()));
  return counts.exp + counts.log + counts.pow == 0 ? 0 : 1;
}
