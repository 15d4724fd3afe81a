// Storage of the field arrays.
//
// A block of a large array is mapped from the system on its own, aligned
// to the huge-page size and advised for transparent huge pages, and handed
// back when the array goes: the system supplies its pages already zeroed,
// on first touch, so an array that is never touched costs no memory and a
// zero-filled array needs no filling. Small blocks come from the heap,
// zeroed.
//
// The program's arrays are large (tens of MB each) and their pages are
// first touched by the threads that compute them, which spreads the cost
// of the page faults over the threads.
#pragma once

#include <cstddef>

namespace tevanor {

class FieldBlock {
 public:
  FieldBlock() = default;
  // A block of `bytes` bytes, every byte zero. A failure to obtain it
  // throws std::bad_alloc.
  explicit FieldBlock(std::size_t bytes);
  ~FieldBlock();
  FieldBlock(FieldBlock&& other) noexcept;
  FieldBlock& operator=(FieldBlock&& other) noexcept;
  FieldBlock(const FieldBlock&) = delete;
  FieldBlock& operator=(const FieldBlock&) = delete;

  void* data() const { return data_; }
  std::size_t bytes() const { return bytes_; }

 private:
  void release() noexcept;

  void* data_ = nullptr;
  std::size_t bytes_ = 0;
  bool mapped_ = false;
};

// Sets `count` values to `value`, large runs in parallel.
void fill_values(float* values, std::size_t count, float value);

// Copies `count` values, large runs in parallel.
void copy_values(const float* from, std::size_t count, float* to);

}  // namespace tevanor
