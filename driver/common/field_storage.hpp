// Storage of the field arrays.
//
// A block of a large array is mapped from the system on its own, aligned
// to the huge-page size, a whole number of huge pages long (a tail in small
// pages would cost a page fault for every 4 KB of it) and advised for
// transparent huge pages: the system
// supplies its pages already zeroed, on first touch, so an array that is
// never touched costs no memory and a zero-filled array needs no filling.
// A block of a huge page or more that an array gives back is kept for a
// later array of the process (its pages are then reused as they are,
// without zeroing; field_storage.cpp says how much is kept); smaller
// mapped blocks go back to the system. Large blocks taken one after
// another are placed end to end where the address space allows, so that
// blocks given back together can serve one larger block. Small blocks come
// from the heap, zeroed.
//
// The program's arrays are large (tens of MB each) and their pages are
// first touched by the threads that compute them, which spreads the cost
// of the page faults over the threads.
#pragma once

#include <cstddef>
#include <span>

namespace tevanor {

// Scratch blocks below this size are populated when they are taken
// (ScratchValues); larger ones are written by several threads at once,
// which share their page faults.
inline constexpr std::size_t kPopulatedBlockBytes = std::size_t{2} << 20;

class FieldBlock {
 public:
  FieldBlock() = default;
  // A block of `bytes` bytes: every byte zero when zeroed() is true, any
  // values otherwise (a block reused). A failure to obtain it calls the
  // handler std::set_new_handler installed, if any, then throws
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

// Asks the system now for every page under the `bytes` bytes at `data`,
// writable, for a run of values one thread is about to write whole (a
// plane, a scratch run): one call instead of a page fault at the first
// touch of each page, which on a virtual machine costs about a third more.
// The values are left as they are. Only advice: where the system cannot
// take it the pages come on first touch.
void populate_for_writing(void* data, std::size_t bytes);

// A run of values for a caller that writes every value before it reads it:
// growing it takes a new block without filling it (the old values go).
class ScratchValues {
 public:
  // Room for `count` values without a new block. The pages of a new block
  // smaller than a huge page are populated at once: its values are written
  // next, by one thread.
  void reserve(std::size_t count) {
    if (count * sizeof(float) <= block_.bytes()) return;
    block_ = FieldBlock(count * sizeof(float));
    if (block_.bytes() < kPopulatedBlockBytes) populate_for_writing(block_.data(), block_.bytes());
  }
  // `count` values, any of them (a block that had room keeps its values).
  void resize_for_overwrite(std::size_t count) {
    reserve(count);
    size_ = count;
  }
  std::size_t size() const { return size_; }
  float* data() { return static_cast<float*>(block_.data()); }
  const float* data() const { return static_cast<const float*>(block_.data()); }
  float& operator[](std::size_t n) { return data()[n]; }
  float operator[](std::size_t n) const { return data()[n]; }
  std::span<float> span() { return {data(), size_}; }

 private:
  FieldBlock block_;
  std::size_t size_ = 0;
};

// Sets `count` values to `value`, large runs in parallel.
void fill_values(float* values, std::size_t count, float value);

// Copies `count` values, large runs in parallel.
void copy_values(const float* from, std::size_t count, float* to);

}  // namespace tevanor
