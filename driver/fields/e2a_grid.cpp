#include "e2a_grid.hpp"

#include <cstddef>

#include "behind_frame.hpp"
#include "field_storage.hpp"

namespace tevanor {
namespace {

constexpr std::int32_t kMinStoredColumns = 3;  // the rules reach stored columns 3 and nxe - 2
constexpr std::int32_t kMinRows = 5;           // and rows 4 and ny - 3

// One level of the A-grid, 1-based (i, j), x fastest.
class Plane {
 public:
  Plane(float* data, std::int32_t nx) : data_(data), nx_(nx) {}
  float& operator()(std::int32_t i, std::int32_t j) { return row(j)[i - 1]; }
  // Row j, from column 1 (at [0]).
  float* row(std::int32_t j) {
    return data_ + static_cast<std::size_t>(nx_) * static_cast<std::size_t>(j - 1);
  }

 private:
  float* data_;
  std::int32_t nx_;
};

// One level of the E-grid source, 1-based (x, y), x fastest.
class Stored {
 public:
  Stored(const float* data, std::int32_t nxe) : data_(data), nxe_(nxe) {}
  float operator()(std::int32_t x, std::int32_t y) const { return row(y)[x - 1]; }
  // Stored row y, from stored column 1 (at [0]).
  const float* row(std::int32_t y) const {
    return data_ + static_cast<std::size_t>(nxe_) * static_cast<std::size_t>(y - 1);
  }

 private:
  const float* data_;
  std::int32_t nxe_;
};

// The rows below work along a row in pairs of adjacent A-grid columns, a
// stored value and the point after it, so that the processor writes
// several pairs at once. Each point keeps its own rule: `d` is the
// A-grid row (column i at d[i - 1]), `c` the stored row (stored column x
// at c[x - 1]), `up` and `dn` the stored rows above and below.
//
// A point between stored values is the mean of its four known neighbours:
// the stored column above and below it, and the stored columns beside it
// in its own row (the later one first when the point lies before its
// column above, as at the odd columns of a row stored at the even ones).

// Columns 2q + 1 and 2q + 2 for q = first..last: the stored value of
// column q + 1 and the mean of it and the next one.
void copy_and_pair_mean(float* d, const float* c, std::int32_t first, std::int32_t last) {
  for (std::int32_t q = first; q <= last; ++q) {
    d[2 * q] = c[q];
    d[2 * q + 1] = (c[q] + c[q + 1]) * 0.5f;
  }
}

// Columns 2q + 1 and 2q + 2 for q = first..last: the stored value of
// column q + 1 and the cross mean after it (stored column q + 1 above
// and below, q + 1 and q + 2 beside).
void copy_and_cross_after(float* d, const float* c, const float* up, const float* dn,
                          std::int32_t first, std::int32_t last) {
  for (std::int32_t q = first; q <= last; ++q) {
    d[2 * q] = c[q];
    d[2 * q + 1] = ((up[q] + dn[q]) + (c[q] + c[q + 1])) * 0.25f;
  }
}

// Columns 2q + 2 and 2q + 3 for q = 0..last: the stored value of column
// q + 1 and the cross mean after it (stored column q + 2 above and below,
// q + 2 and q + 1 beside).
void copy_and_cross_before(float* d, const float* c, const float* up, const float* dn,
                           std::int32_t last) {
  for (std::int32_t q = 0; q <= last; ++q) {
    d[2 * q + 1] = c[q];
    d[2 * q + 2] = ((up[q + 1] + dn[q + 1]) + (c[q + 1] + c[q])) * 0.25f;
  }
}

// Columns 2q + 2 and 2q + 3 for q = 0..last: the stored value of column
// q + 1 and the mean of the next one and it.
void copy_and_pair_mean_before(float* d, const float* c, std::int32_t last) {
  for (std::int32_t q = 0; q <= last; ++q) {
    d[2 * q + 1] = c[q];
    d[2 * q + 2] = (c[q + 1] + c[q]) * 0.5f;
  }
}

// Mean of stored column x of the rows above and below.
float column_mean(const Stored& s, std::int32_t x, std::int32_t j) {
  return (s(x, j + 1) + s(x, j - 1)) * 0.5f;
}

using LevelRule = void (*)(Plane&, const Stored&, std::int32_t nx, std::int32_t ny,
                           std::int32_t nxe);

// Rows of the mass-point placement that hold a stored value at every odd
// column (row 1, row ny and the odd rows of e2a_grid_scalar): means of
// two between them. The debug placement's edge rows begin at column 3
// (first pair 1).
void mass_edge_row(Plane& a, const Stored& s, std::int32_t nx, std::int32_t nxe,
                   std::int32_t j, std::int32_t first_pair = 0) {
  float* d = a.row(j);
  const float* c = s.row(j);
  copy_and_pair_mean(d, c, first_pair, nxe - 2);
  d[nx - 1] = c[nxe - 1];
}

// The even columns of an interior row j whose stored values sit there, and
// its odd columns 3..nx-2, cross means.
void even_stored_interior(Plane& a, const Stored& s, std::int32_t nx, std::int32_t nxe,
                          std::int32_t j) {
  float* d = a.row(j);
  copy_and_cross_before(d, s.row(j), s.row(j + 1), s.row(j - 1), nxe - 3);
  d[nx - 2] = s.row(j)[nxe - 2];
}

// An interior row j whose stored values sit at the even columns: the odd
// columns between them are cross means, the two end columns means of the
// rows above and below.
void even_stored_row(Plane& a, const Stored& s, std::int32_t nx, std::int32_t nxe,
                     std::int32_t j) {
  even_stored_interior(a, s, nx, nxe, j);
  a(1, j) = column_mean(s, 1, j);
  a(nx, j) = column_mean(s, nxe, j);
}

// An interior row j whose stored values sit at the odd columns: the even
// columns between them are cross means. The debug placement's odd rows
// begin at column 3 (first pair 1).
void odd_stored_row(Plane& a, const Stored& s, std::int32_t nx, std::int32_t nxe,
                    std::int32_t j, std::int32_t first_pair = 0) {
  float* d = a.row(j);
  const float* c = s.row(j);
  copy_and_cross_after(d, c, s.row(j + 1), s.row(j - 1), first_pair, nxe - 2);
  d[nx - 1] = c[nxe - 1];
}

// Mass points: the even rows hold their stored values at the even columns,
// the odd rows at the odd columns.
void scalar_level(Plane& a, const Stored& s, std::int32_t nx, std::int32_t ny,
                  std::int32_t nxe) {
  for (std::int32_t j = 2; j <= ny - 1; j += 2) even_stored_row(a, s, nx, nxe, j);
  mass_edge_row(a, s, nx, nxe, 1);
  for (std::int32_t j = 3; j <= ny - 2; j += 2) odd_stored_row(a, s, nx, nxe, j);
  mass_edge_row(a, s, nx, nxe, ny);
}

// Edge rows 1 and ny of the wind-point placement: stored values at the even
// columns, means of two between them; the corners are set by the caller.
void wind_edge_row(Plane& a, const Stored& s, std::int32_t nx, std::int32_t nxe,
                   std::int32_t j) {
  float* d = a.row(j);
  const float* c = s.row(j);
  copy_and_pair_mean_before(d, c, nxe - 3);
  d[nx - 2] = c[nxe - 2];
}

// Wind points: the rows of the mass-point placement with odd and even rows
// swapped.
void vector_level(Plane& a, const Stored& s, std::int32_t nx, std::int32_t ny,
                  std::int32_t nxe) {
  for (std::int32_t j = 2; j <= ny - 1; j += 2) odd_stored_row(a, s, nx, nxe, j);

  // Each corner is the mean of two linear extrapolations by half a spacing:
  // along the edge row and along the edge column.
  wind_edge_row(a, s, nx, nxe, 1);
  a(1, 1) = ((3.0f * s(1, 2) + (3.0f * s(1, 1) - s(2, 1))) - s(1, 4)) * 0.25f;
  a(nx, 1) = ((3.0f * s(nxe, 2) + (3.0f * s(nxe - 1, 1) - s(nxe - 2, 1))) - s(nxe, 4)) * 0.25f;

  for (std::int32_t j = 3; j <= ny - 2; j += 2) even_stored_row(a, s, nx, nxe, j);

  wind_edge_row(a, s, nx, nxe, ny);
  a(1, ny) = (((3.0f * s(1, ny) - s(2, ny)) + 3.0f * s(1, ny - 1)) - s(1, ny - 3)) * 0.25f;
  a(nx, ny) = (((3.0f * s(nxe - 1, ny) - s(nxe - 2, ny)) + 3.0f * s(nxe, ny - 1)) -
               s(nxe, ny - 3)) * 0.25f;
}

// The debug placement: the odd and edge rows from column 3 on (their first
// stored value ignored), column 2 of them set apart, column 1 extrapolated.
void debug_level(Plane& a, const Stored& s, std::int32_t nx, std::int32_t ny,
                 std::int32_t nxe) {
  for (std::int32_t j = 2; j <= ny - 1; j += 2) {
    even_stored_interior(a, s, nx, nxe, j);
    a(nx, j) = column_mean(s, nxe, j);
  }

  mass_edge_row(a, s, nx, nxe, 1, 1);
  a(2, 1) = ((3.0f * s(1, 2) + (3.0f * s(2, 1) - s(3, 1))) - s(1, 4)) * 0.25f;

  for (std::int32_t j = 3; j <= ny - 2; j += 2) {
    odd_stored_row(a, s, nx, nxe, j, 1);
    a(2, j) = column_mean(s, 1, j);
  }

  mass_edge_row(a, s, nx, nxe, ny, 1);
  a(2, ny) = (((3.0f * s(2, ny) - s(3, ny)) + 3.0f * s(1, ny - 1)) - s(1, ny - 3)) * 0.25f;

  // Column 1, extrapolated linearly from columns 2 and 3.
  for (std::int32_t j = 1; j <= ny; ++j) a(1, j) = a(2, j) * 2.0f - a(3, j);
}

bool convert_levels(LevelRule rule, std::span<float> a, std::int32_t nx, std::int32_t ny,
                    std::int32_t levels, std::span<const float> s, std::int32_t nxe,
                    std::int32_t nye) {
  if (!e2a_shape_ok(nx, ny, nxe, nye) || levels < 0) return false;
  const std::size_t plane = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  const std::size_t stored = static_cast<std::size_t>(nxe) * static_cast<std::size_t>(nye);
  const std::size_t count = static_cast<std::size_t>(levels);
  if (a.size() < plane * count || s.size() < stored * count) return false;
  const auto convert = [&](std::size_t k, int) {
    Plane dest(a.data() + k * plane, nx);
    const Stored src(s.data() + k * stored, nxe);
    rule(dest, src, nx, ny, nxe);
  };
  // A single level is written by this thread alone: its pages are taken in
  // one go. Otherwise levels are independent, and each worker converts
  // whole levels.
  if (count == 1) {
    populate_for_writing(a.data(), plane * sizeof(float));
    convert(0, 0);
  } else {
    run_frame_items(count, 1, convert);
  }
  return true;
}

}  // namespace

bool e2a_shape_ok(std::int32_t nx, std::int32_t ny, std::int32_t nxe, std::int32_t nye) {
  return nxe >= kMinStoredColumns && ny >= kMinRows && ny % 2 == 1 && nye == ny &&
         nx == 2 * nxe - 1;
}

bool e2a_grid_scalar(std::span<float> a, std::int32_t nx, std::int32_t ny, std::int32_t levels,
                     std::span<const float> s, std::int32_t nxe, std::int32_t nye,
                     std::int32_t /*levels_again*/) {
  return convert_levels(scalar_level, a, nx, ny, levels, s, nxe, nye);
}

bool e2a_grid_vector(std::span<float> a, std::int32_t nx, std::int32_t ny, std::int32_t levels,
                     std::span<const float> s, std::int32_t nxe, std::int32_t nye,
                     std::int32_t /*levels_again*/) {
  return convert_levels(vector_level, a, nx, ny, levels, s, nxe, nye);
}

bool e2a_debug_vector(std::span<float> a, std::int32_t nx, std::int32_t ny, std::int32_t levels,
                      std::span<const float> s, std::int32_t nxe, std::int32_t nye,
                      std::int32_t /*levels_again*/) {
  return convert_levels(debug_level, a, nx, ny, levels, s, nxe, nye);
}

}  // namespace tevanor
