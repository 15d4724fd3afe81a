#include "field_storage.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "thread_team.hpp"

namespace tevanor {

namespace {

constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Blocks from this size on are mapped on their own.
constexpr std::size_t kMappedBlockBytes = std::size_t{256} << 10;
// Runs of at least this many values are filled or copied in parallel.
constexpr std::size_t kParallelValues = std::size_t{1} << 18;

// Installed with the first code that runs parallel loops in a process
// (every driver step that runs them holds field arrays).
[[maybe_unused]] const bool kForkGuard = (guard_forked_children(), true);

std::size_t round_up(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

// A private anonymous mapping of `length` bytes (a multiple of the page
// size); blocks of a huge page or more start at a huge-page boundary and
// are advised for huge pages.
void* map_block(std::size_t length) {
  if (length < kHugePageBytes) {
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
  }
  const std::size_t span = length + kHugePageBytes;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = round_up(start, kHugePageBytes);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = aligned + length;
  const std::uintptr_t raw_end = start + span;
  if (raw_end > end) ::munmap(reinterpret_cast<void*>(end), raw_end - end);
  void* block = reinterpret_cast<void*>(aligned);
  // Only advice: without it the block is served in small pages.
  ::madvise(block, length, MADV_HUGEPAGE);
  return block;
}

}  // namespace

FieldBlock::FieldBlock(std::size_t bytes) {
  if (bytes == 0) return;
  if (bytes >= kMappedBlockBytes) {
    const std::size_t length = round_up(bytes, kPageBytes);
    data_ = map_block(length);
    bytes_ = bytes;
    mapped_ = true;
    return;
  }
  data_ = std::calloc(bytes, 1);
  if (data_ == nullptr) throw std::bad_alloc();
  bytes_ = bytes;
}

FieldBlock::~FieldBlock() { release(); }

FieldBlock::FieldBlock(FieldBlock&& other) noexcept
    : data_(other.data_), bytes_(other.bytes_), mapped_(other.mapped_) {
  other.data_ = nullptr;
  other.bytes_ = 0;
  other.mapped_ = false;
}

FieldBlock& FieldBlock::operator=(FieldBlock&& other) noexcept {
  if (this != &other) {
    release();
    data_ = other.data_;
    bytes_ = other.bytes_;
    mapped_ = other.mapped_;
    other.data_ = nullptr;
    other.bytes_ = 0;
    other.mapped_ = false;
  }
  return *this;
}

void FieldBlock::release() noexcept {
  if (data_ == nullptr) return;
  if (mapped_)
    ::munmap(data_, round_up(bytes_, kPageBytes));
  else
    std::free(data_);
  data_ = nullptr;
  bytes_ = 0;
  mapped_ = false;
}

void fill_values(float* values, std::size_t count, float value) {
  if (count < kParallelValues) {
    std::fill(values, values + count, value);
    return;
  }
  const auto n = static_cast<std::ptrdiff_t>(count);
#pragma omp parallel for schedule(static)
  for (std::ptrdiff_t m = 0; m < n; ++m) values[m] = value;
}

void copy_values(const float* from, std::size_t count, float* to) {
  if (count < kParallelValues) {
    std::copy(from, from + count, to);
    return;
  }
  const auto n = static_cast<std::ptrdiff_t>(count);
#pragma omp parallel for schedule(static)
  for (std::ptrdiff_t m = 0; m < n; ++m) to[m] = from[m];
}

}  // namespace tevanor
