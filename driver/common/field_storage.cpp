#include "field_storage.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <utility>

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

// A block the system cannot supply: the run's handler of failed
// allocations is called first, as operator new does (it may end the run
// or let other threads come to rest), then the failure is thrown.
[[noreturn]] void allocation_failed() {
  if (const std::new_handler handler = std::get_new_handler()) handler();
  throw std::bad_alloc();
}

// A private anonymous mapping of `length` bytes (a multiple of the page
// size), or nullptr when the system has no room for it; blocks of a huge
// page or more start at a huge-page boundary and are advised for huge
// pages. A block of whole huge pages is placed, where that address range
// is free, to end at `below` (a huge-page boundary, or 0 for anywhere).
void* map_block(std::size_t length, std::uintptr_t below = 0) {
  constexpr int kProtection = PROT_READ | PROT_WRITE;
  constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS;
  if (length < kHugePageBytes) {
    void* p = ::mmap(nullptr, length, kProtection, kFlags, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
  }
  if (below > length && length % kHugePageBytes == 0) {
    void* wanted = reinterpret_cast<void*>(below - length);
    // A system that does not know the flag takes the address as a hint.
    void* p = ::mmap(wanted, length, kProtection, kFlags | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == wanted) {
      ::madvise(p, length, MADV_HUGEPAGE);
      return p;
    }
    if (p != MAP_FAILED) ::munmap(p, length);
  }
  const std::size_t span = length + kHugePageBytes;
  void* raw = ::mmap(nullptr, span, kProtection, kFlags, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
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

// The blocks of a huge page or more that arrays have given back, kept
// mapped for later arrays: a page the program has touched once is reused
// as it is, where a new mapping would have every page supplied and zeroed
// by the system again (on a virtual machine several times slower than
// writing it). Address ranges that meet are joined, and a range larger
// than asked for is cut at a huge-page boundary, the rest kept.
//
// The pool never makes the program hold more memory than it would
// without it: a new mapping is taken only after enough kept ranges are
// handed back that the blocks in use, the kept ranges and the new block
// together stay within the most the blocks in use have needed so far.
class BlockPool {
 public:
  struct Taken {
    void* data;  // nullptr: the system has no room for the block
    std::size_t length;
    bool zeroed;
  };

  Taken take(std::size_t length) {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto best = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if (it->second >= length && (best == kept_.end() || it->second < best->second)) best = it;
    if (best != kept_.end()) return take_kept(best, length);
    make_room(length);
    void* data = map_block(length, last_mapped_);
    if (data == nullptr) return {nullptr, 0, false};
    last_mapped_ = reinterpret_cast<std::uintptr_t>(data);
    in_use_ += length;
    most_ = std::max(most_, in_use_ + kept_bytes_);
    return {data, length, true};
  }

  void give(void* data, std::size_t length) {
    const std::lock_guard<std::mutex> lock(mutex_);
    in_use_ -= length;
    kept_bytes_ += length;
    auto start = reinterpret_cast<std::uintptr_t>(data);
    auto next = kept_.lower_bound(start);
    if (next != kept_.begin()) {
      const auto before = std::prev(next);
      if (before->first + before->second == start) {
        start = before->first;
        length += before->second;
        kept_.erase(before);
      }
    }
    if (next != kept_.end() && start + length == next->first) {
      length += next->second;
      kept_.erase(next);
    }
    kept_.emplace(start, length);
  }

 private:
  using Ranges = std::map<std::uintptr_t, std::size_t>;  // start -> length

  Taken take_kept(Ranges::iterator range, std::size_t length) {
    const std::uintptr_t start = range->first;
    std::size_t taken = range->second;
    kept_.erase(range);
    const std::size_t head = round_up(length, kHugePageBytes);
    if (head < taken) {
      kept_.emplace(start + head, taken - head);
      taken = head;
    }
    kept_bytes_ -= taken;
    in_use_ += taken;
    return {reinterpret_cast<void*>(start), taken, false};
  }

  // Hands kept ranges back, smallest first, until a new block of `length`
  // bytes fits within the most held so far (or none is kept).
  void make_room(std::size_t length) {
    const std::size_t bound = std::max(most_, in_use_ + length);
    while (!kept_.empty() && in_use_ + kept_bytes_ + length > bound) {
      auto smallest = kept_.begin();
      for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->second < smallest->second) smallest = it;
      ::munmap(reinterpret_cast<void*>(smallest->first), smallest->second);
      kept_bytes_ -= smallest->second;
      kept_.erase(smallest);
    }
  }

  std::mutex mutex_;
  Ranges kept_;
  std::size_t kept_bytes_ = 0;
  std::size_t in_use_ = 0;
  std::size_t most_ = 0;  // the most in use and kept at once
  // The start of the last block mapped: the next one is placed just below
  // it (where the system puts new mappings anyway), so that blocks taken
  // one after another lie end to end, and when given back together they
  // join into one range that a larger block can take.
  std::uintptr_t last_mapped_ = 0;
};

// Never destroyed: arrays of static storage may give their blocks back
// after every destructor has run.
BlockPool& block_pool() {
  static auto* pool = new BlockPool();
  return *pool;
}

}  // namespace

FieldBlock::FieldBlock(std::size_t bytes) {
  if (bytes == 0) return;
  if (bytes >= kHugePageBytes) {
    const BlockPool::Taken taken = block_pool().take(round_up(bytes, kHugePageBytes));
    if (taken.data == nullptr) allocation_failed();  // the pool's lock is free again
    data_ = taken.data;
    capacity_ = taken.length;
    zeroed_ = taken.zeroed;
    bytes_ = bytes;
    storage_ = Storage::Pooled;
    return;
  }
  if (bytes >= kMappedBlockBytes) {
    capacity_ = round_up(bytes, kPageBytes);
    data_ = map_block(capacity_);
    if (data_ == nullptr) allocation_failed();
    bytes_ = bytes;
    storage_ = Storage::Mapped;
    return;
  }
  data_ = std::calloc(bytes, 1);
  if (data_ == nullptr) allocation_failed();
  bytes_ = bytes;
}

FieldBlock::~FieldBlock() { release(); }

FieldBlock::FieldBlock(FieldBlock&& other) noexcept { take_from(other); }

FieldBlock& FieldBlock::operator=(FieldBlock&& other) noexcept {
  if (this != &other) {
    release();
    take_from(other);
  }
  return *this;
}

void FieldBlock::take_from(FieldBlock& other) noexcept {
  data_ = std::exchange(other.data_, nullptr);
  bytes_ = std::exchange(other.bytes_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  zeroed_ = std::exchange(other.zeroed_, true);
  storage_ = std::exchange(other.storage_, Storage::Heap);
}

void FieldBlock::release() noexcept {
  if (data_ == nullptr) return;
  switch (storage_) {
    case Storage::Pooled:
      block_pool().give(data_, capacity_);
      break;
    case Storage::Mapped:
      ::munmap(data_, capacity_);
      break;
    case Storage::Heap:
      std::free(data_);
      break;
  }
  data_ = nullptr;
  bytes_ = 0;
  capacity_ = 0;
  zeroed_ = true;
  storage_ = Storage::Heap;
}

void populate_for_writing(void* data, std::size_t bytes) {
  if (bytes == 0) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = start / kPageBytes * kPageBytes;
  const std::uintptr_t end = round_up(start + bytes, kPageBytes);
  (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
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
