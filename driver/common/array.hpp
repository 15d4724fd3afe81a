// Field arrays of the driver.
//
// Layout: 1-based indices, x fastest, then y, then z; one contiguous block
// of nx*ny*nz values, element (i, j, k) at offset
//   (i-1) + nx*((j-1) + ny*(k-1)).
// That offset is computed in index() and nowhere else. Bounds are checked
// in debug builds only (NDEBUG off); a release build pays nothing per access.
//
// Storage (field_storage.hpp): a resize to a new size takes a new block
// and the old one goes back; a resize to the same size keeps the block.
// Either way every element is then `fill`, except that a block the system
// has just zeroed is left so when `fill` is 0, and resize_for_overwrite
// leaves the values to the caller. An array of the program's
// size that is never touched costs no memory, unless its block is one
// reused from an earlier array.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "field_storage.hpp"

namespace tevanor {

template <class T>
class Array3 {
  static_assert(sizeof(T) == sizeof(float), "field arrays hold 4-byte values");

 public:
  Array3() = default;
  Array3(int nx, int ny, int nz, T fill = T{}) { resize(nx, ny, nz, fill); }
  Array3(const Array3& other) { *this = other; }
  Array3(Array3&& other) noexcept { *this = std::move(other); }
  Array3& operator=(Array3&& other) noexcept {
    if (this == &other) return *this;
    block_ = std::move(other.block_);
    nx_ = std::exchange(other.nx_, 0);
    ny_ = std::exchange(other.ny_, 0);
    nz_ = std::exchange(other.nz_, 0);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }
  Array3& operator=(const Array3& other) {
    if (this == &other) return *this;
    take_block(other.size(), true);
    nx_ = other.nx_;
    ny_ = other.ny_;
    nz_ = other.nz_;
    copy_values(as_floats(other.data()), size_, as_floats(data()));
    return *this;
  }

  void resize(int nx, int ny, int nz, T fill = T{}) {
    assert(nx >= 0 && ny >= 0 && nz >= 0);
    const bool zeroed = take_block(static_cast<std::size_t>(nx) * ny * nz, false);
    nx_ = nx;
    ny_ = ny;
    nz_ = nz;
    if (!zeroed || std::bit_cast<std::uint32_t>(fill) != 0) this->fill(fill);
  }
  void fill(T value) { fill_values(as_floats(data()), size_, std::bit_cast<float>(value)); }
  // Sizes the array for a caller that writes every element before any is
  // read: the values are left as the block holds them.
  void resize_for_overwrite(int nx, int ny, int nz) {
    assert(nx >= 0 && ny >= 0 && nz >= 0);
    (void)take_block(static_cast<std::size_t>(nx) * ny * nz, false);
    nx_ = nx;
    ny_ = ny;
    nz_ = nz;
  }

  int nx() const { return nx_; }
  int ny() const { return ny_; }
  int nz() const { return nz_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  std::size_t index(int i, int j, int k) const {
    assert(i >= 1 && i <= nx_ && j >= 1 && j <= ny_ && k >= 1 && k <= nz_);
    return static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(nx_) *
               (static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(ny_) * (k - 1));
  }
  T& operator()(int i, int j, int k) { return data()[index(i, j, k)]; }
  const T& operator()(int i, int j, int k) const { return data()[index(i, j, k)]; }

  // One x-y plane (level k), x fastest.
  std::span<T> level(int k) { return span().subspan(index(1, 1, k), plane_size()); }
  std::span<const T> level(int k) const { return span().subspan(index(1, 1, k), plane_size()); }
  std::size_t plane_size() const { return static_cast<std::size_t>(nx_) * ny_; }

  T* data() { return static_cast<T*>(block_.data()); }
  const T* data() const { return static_cast<const T*>(block_.data()); }
  std::span<T> span() { return {data(), size_}; }
  std::span<const T> span() const { return {data(), size_}; }

 private:
  static float* as_floats(T* p) { return reinterpret_cast<float*>(p); }
  static const float* as_floats(const T* p) { return reinterpret_cast<const float*>(p); }

  // Keeps the block when it holds `count` values already, else takes a
  // new one; with `always_new` a new block is taken whatever the count.
  // True when the block taken holds zeros.
  bool take_block(std::size_t count, bool always_new) {
    if (!always_new && count == size_) return false;
    block_ = FieldBlock();  // the old block goes back before the new one is taken
    size_ = 0;
    block_ = FieldBlock(count * sizeof(T));
    size_ = count;
    return block_.zeroed();
  }

  int nx_ = 0, ny_ = 0, nz_ = 0;
  std::size_t size_ = 0;
  FieldBlock block_;
};

// A two-dimensional field: an Array3 of one level, indexed (i, j).
template <class T>
class Array2 {
 public:
  Array2() = default;
  Array2(int nx, int ny, T fill = T{}) { resize(nx, ny, fill); }

  void resize(int nx, int ny, T fill = T{}) { a_.resize(nx, ny, 1, fill); }
  void fill(T value) { a_.fill(value); }

  int nx() const { return a_.nx(); }
  int ny() const { return a_.ny(); }
  std::size_t size() const { return a_.size(); }
  bool empty() const { return a_.empty(); }

  std::size_t index(int i, int j) const { return a_.index(i, j, 1); }
  T& operator()(int i, int j) { return a_(i, j, 1); }
  const T& operator()(int i, int j) const { return a_(i, j, 1); }

  T* data() { return a_.data(); }
  const T* data() const { return a_.data(); }
  std::span<T> span() { return a_.span(); }
  std::span<const T> span() const { return a_.span(); }

 private:
  Array3<T> a_;
};

using Field3 = Array3<float>;
using Field2 = Array2<float>;

// Resizes f to nx x ny only when its shape differs, so that storage kept
// from frame to frame is neither reallocated nor refilled while the grid
// stays the same. True when the field was resized (and so holds zeros).
template <class T>
bool resize_if_needed(Array2<T>& f, int nx, int ny) {
  if (f.nx() == nx && f.ny() == ny) return false;
  f.resize(nx, ny);
  return true;
}

}  // namespace tevanor
