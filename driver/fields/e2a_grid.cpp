#include "e2a_grid.hpp"

#include <cstddef>

namespace tevanor {
namespace {

constexpr std::int32_t kMinStoredColumns = 3;  // the rules reach stored columns 3 and nxe - 2
constexpr std::int32_t kMinRows = 5;           // and rows 4 and ny - 3

// One level of the A-grid, 1-based (i, j), x fastest.
class Plane {
 public:
  Plane(float* data, std::int32_t nx) : data_(data), nx_(nx) {}
  float& operator()(std::int32_t i, std::int32_t j) {
    return data_[static_cast<std::size_t>(i - 1) +
                 static_cast<std::size_t>(nx_) * static_cast<std::size_t>(j - 1)];
  }

 private:
  float* data_;
  std::int32_t nx_;
};

// One level of the E-grid source, 1-based (x, y), x fastest.
class Stored {
 public:
  Stored(const float* data, std::int32_t nxe) : data_(data), nxe_(nxe) {}
  float operator()(std::int32_t x, std::int32_t y) const {
    return data_[static_cast<std::size_t>(x - 1) +
                 static_cast<std::size_t>(nxe_) * static_cast<std::size_t>(y - 1)];
  }

 private:
  const float* data_;
  std::int32_t nxe_;
};

// Mean of the four known neighbours of a point between stored values:
// stored column xv of the rows above and below, stored columns xa and xb of
// the point's own row.
float cross_mean(const Stored& s, std::int32_t xv, std::int32_t xa, std::int32_t xb,
                 std::int32_t j) {
  return ((s(xv, j + 1) + s(xv, j - 1)) + (s(xa, j) + s(xb, j))) * 0.25f;
}

// The point at odd column i = 2t - 1: column t above and below, t and t - 1
// beside it.
float cross_mean_odd(const Stored& s, std::int32_t i, std::int32_t j) {
  const std::int32_t t = (i + 1) / 2;
  return cross_mean(s, t, t, t - 1, j);
}

// The point at even column i: column i/2 above and below, i/2 and i/2 + 1
// beside it.
float cross_mean_even(const Stored& s, std::int32_t i, std::int32_t j) {
  return cross_mean(s, i / 2, i / 2, i / 2 + 1, j);
}

// Mean of stored column x of the rows above and below.
float column_mean(const Stored& s, std::int32_t x, std::int32_t j) {
  return (s(x, j + 1) + s(x, j - 1)) * 0.5f;
}

using LevelRule = void (*)(Plane&, const Stored&, std::int32_t nx, std::int32_t ny,
                           std::int32_t nxe);

// Rows of the mass-point placement that hold a stored value at every odd
// column (row 1, row ny and the odd rows of e2a_grid_scalar).
void mass_edge_row(Plane& a, const Stored& s, std::int32_t nx, std::int32_t j) {
  for (std::int32_t i = 1; i <= nx; i += 2) a(i, j) = s((i + 1) / 2, j);
  for (std::int32_t i = 2; i <= nx - 1; i += 2) a(i, j) = (s(i / 2, j) + s(i / 2 + 1, j)) * 0.5f;
}

// An interior row j whose stored values sit at the even columns: the odd
// columns between them are cross means, the two end columns means of the
// rows above and below.
void even_stored_row(Plane& a, const Stored& s, std::int32_t nx, std::int32_t nxe,
                     std::int32_t j) {
  for (std::int32_t i = 2; i <= nx - 1; i += 2) a(i, j) = s(i / 2, j);
  a(1, j) = column_mean(s, 1, j);
  for (std::int32_t i = 3; i <= nx - 2; i += 2) a(i, j) = cross_mean_odd(s, i, j);
  a(nx, j) = column_mean(s, nxe, j);
}

// An interior row j whose stored values sit at the odd columns: the even
// columns between them are cross means.
void odd_stored_row(Plane& a, const Stored& s, std::int32_t nx, std::int32_t j) {
  for (std::int32_t i = 1; i <= nx; i += 2) a(i, j) = s((i + 1) / 2, j);
  for (std::int32_t i = 2; i <= nx - 1; i += 2) a(i, j) = cross_mean_even(s, i, j);
}

// Mass points: the even rows hold their stored values at the even columns,
// the odd rows at the odd columns.
void scalar_level(Plane& a, const Stored& s, std::int32_t nx, std::int32_t ny,
                  std::int32_t nxe) {
  for (std::int32_t j = 2; j <= ny - 1; j += 2) even_stored_row(a, s, nx, nxe, j);
  mass_edge_row(a, s, nx, 1);
  for (std::int32_t j = 3; j <= ny - 2; j += 2) odd_stored_row(a, s, nx, j);
  mass_edge_row(a, s, nx, ny);
}

// Edge rows 1 and ny of the wind-point placement: stored values at the even
// columns, means of two between them; the corners are set by the caller.
void wind_edge_row(Plane& a, const Stored& s, std::int32_t nx, std::int32_t j) {
  for (std::int32_t i = 2; i <= nx - 1; i += 2) a(i, j) = s(i / 2, j);
  for (std::int32_t i = 3; i <= nx - 2; i += 2) a(i, j) = (s((i + 1) / 2, j) + s((i - 1) / 2, j)) * 0.5f;
}

// Wind points: the rows of the mass-point placement with odd and even rows
// swapped.
void vector_level(Plane& a, const Stored& s, std::int32_t nx, std::int32_t ny,
                  std::int32_t nxe) {
  for (std::int32_t j = 2; j <= ny - 1; j += 2) odd_stored_row(a, s, nx, j);

  // Each corner is the mean of two linear extrapolations by half a spacing:
  // along the edge row and along the edge column.
  wind_edge_row(a, s, nx, 1);
  a(1, 1) = ((3.0f * s(1, 2) + (3.0f * s(1, 1) - s(2, 1))) - s(1, 4)) * 0.25f;
  a(nx, 1) = ((3.0f * s(nxe, 2) + (3.0f * s(nxe - 1, 1) - s(nxe - 2, 1))) - s(nxe, 4)) * 0.25f;

  for (std::int32_t j = 3; j <= ny - 2; j += 2) even_stored_row(a, s, nx, nxe, j);

  wind_edge_row(a, s, nx, ny);
  a(1, ny) = (((3.0f * s(1, ny) - s(2, ny)) + 3.0f * s(1, ny - 1)) - s(1, ny - 3)) * 0.25f;
  a(nx, ny) = (((3.0f * s(nxe - 1, ny) - s(nxe - 2, ny)) + 3.0f * s(nxe, ny - 1)) -
               s(nxe, ny - 3)) * 0.25f;
}

// Edge rows 1 and ny of the debug placement from column 3 on; column 2 is
// set by the caller.
void debug_edge_row(Plane& a, const Stored& s, std::int32_t nx, std::int32_t j) {
  for (std::int32_t i = 3; i <= nx; i += 2) a(i, j) = s((i + 1) / 2, j);
  for (std::int32_t i = 4; i <= nx - 1; i += 2) a(i, j) = (s(i / 2, j) + s(i / 2 + 1, j)) * 0.5f;
}

void debug_level(Plane& a, const Stored& s, std::int32_t nx, std::int32_t ny,
                 std::int32_t nxe) {
  for (std::int32_t j = 2; j <= ny - 1; j += 2) {
    for (std::int32_t i = 2; i <= nx - 1; i += 2) a(i, j) = s(i / 2, j);
    for (std::int32_t i = 3; i <= nx - 2; i += 2) a(i, j) = cross_mean_odd(s, i, j);
    a(nx, j) = column_mean(s, nxe, j);
  }

  debug_edge_row(a, s, nx, 1);
  a(2, 1) = ((3.0f * s(1, 2) + (3.0f * s(2, 1) - s(3, 1))) - s(1, 4)) * 0.25f;

  for (std::int32_t j = 3; j <= ny - 2; j += 2) {
    for (std::int32_t i = 3; i <= nx; i += 2) a(i, j) = s((i + 1) / 2, j);
    a(2, j) = column_mean(s, 1, j);
    for (std::int32_t i = 4; i <= nx - 1; i += 2) a(i, j) = cross_mean_even(s, i, j);
  }

  debug_edge_row(a, s, nx, ny);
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
  // Levels are independent; each thread converts whole levels.
#pragma omp parallel for schedule(static) if (count > 1)
  for (std::size_t k = 0; k < count; ++k) {
    Plane dest(a.data() + k * plane, nx);
    const Stored src(s.data() + k * stored, nxe);
    rule(dest, src, nx, ny, nxe);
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
