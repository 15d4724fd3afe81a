// Storage of the field arrays.
//
// A block of a large array is mapped from the system on its own, aligned
// to the huge-page size and advised for transparent huge pages: the system
// supplies its pages already zeroed, on first touch, so an array that is
// never touched costs no memory and a zero-filled array needs no filling.
// A block of a huge page or more that an array gives back is kept for a
// later array of the process (its pages are then reused as they are,
// without zeroing; field_storage.cpp says how much is kept); smaller
// mapped blocks go back to the system. Small blocks come from the heap,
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
  // A block of `bytes` bytes: every byte zero when zeroed() is true, any
  // values otherwise (a block reused). A failure to obtain it throws
  // std::bad_alloc.
  explicit FieldBlock(std::size_t bytes);
  ~FieldBlock();
  FieldBlock(FieldBlock&& other) noexcept;
  FieldBlock& operator=(FieldBlock&& other) noexcept;
  FieldBlock(const FieldBlock&) = delete;
  FieldBlock& operator=(const FieldBlock&) = delete;

  void* data() const { return data_; }
  std::size_t bytes() const { return bytes_; }
  bool zeroed() const { return zeroed_; }

 private:
  enum class Storage { Heap, Mapped, Pooled };

  void release() noexcept;
  void take_from(FieldBlock& other) noexcept;

  void* data_ = nullptr;
  std::size_t bytes_ = 0;
  std::size_t capacity_ = 0;  // the bytes mapped (Mapped, Pooled)
  bool zeroed_ = true;
  Storage storage_ = Storage::Heap;
};

// Sets `count` values to `value`, large runs in parallel.
void fill_values(float* values, std::size_t count, float value);

// Copies `count` values, large runs in parallel.
void copy_values(const float* from, std::size_t count, float* to);

}  // namespace tevanor
