// Field arrays of the driver.
//
// Layout: 1-based indices, x fastest, then y, then z; one contiguous block
// of nx*ny*nz values, element (i, j, k) at offset
//   (i-1) + nx*((j-1) + ny*(k-1)).
// That offset is computed in index() and nowhere else. Bounds are checked
// in debug builds only (NDEBUG off); a release build pays nothing per access.
#pragma once

#include <cassert>
#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace tevanor {

template <class T>
class Array3 {
 public:
  Array3() = default;
  Array3(int nx, int ny, int nz, T fill = T{}) { resize(nx, ny, nz, fill); }

  void resize(int nx, int ny, int nz, T fill = T{}) {
    assert(nx >= 0 && ny >= 0 && nz >= 0);
    nx_ = nx;
    ny_ = ny;
    nz_ = nz;
    data_.assign(static_cast<std::size_t>(nx) * ny * nz, fill);
  }
  void fill(T value) { std::fill(data_.begin(), data_.end(), value); }

  int nx() const { return nx_; }
  int ny() const { return ny_; }
  int nz() const { return nz_; }
  std::size_t size() const { return data_.size(); }
  bool empty() const { return data_.empty(); }

  std::size_t index(int i, int j, int k) const {
    assert(i >= 1 && i <= nx_ && j >= 1 && j <= ny_ && k >= 1 && k <= nz_);
    return static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(nx_) *
               (static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(ny_) * (k - 1));
  }
  T& operator()(int i, int j, int k) { return data_[index(i, j, k)]; }
  const T& operator()(int i, int j, int k) const { return data_[index(i, j, k)]; }

  // One x-y plane (level k), x fastest.
  std::span<T> level(int k) {
    return std::span<T>(data_).subspan(index(1, 1, k), plane_size());
  }
  std::span<const T> level(int k) const {
    return std::span<const T>(data_).subspan(index(1, 1, k), plane_size());
  }
  std::size_t plane_size() const { return static_cast<std::size_t>(nx_) * ny_; }

  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  std::span<T> span() { return data_; }
  std::span<const T> span() const { return data_; }

 private:
  int nx_ = 0, ny_ = 0, nz_ = 0;
  std::vector<T> data_;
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
// stays the same.
template <class T>
void resize_if_needed(Array2<T>& f, int nx, int ny) {
  if (f.nx() != nx || f.ny() != ny) f.resize(nx, ny);
}

}  // namespace tevanor
