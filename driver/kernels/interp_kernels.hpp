// driver/kernels/ holds the numerical kernels the products share: this
// file's 4 x 4 stencil interpolation, threefold refinement and clamp table,
// the 4 x 4 horizontal interpolation onto latlon grids
// (horizontal_interp), the vertical interpolation in pressure or height
// (vertical_interp), and single-precision exp, log and pow eight at a time
// that give the C library's floats bit for bit (exact_float_math). They
// know no product, and of the driver they use only common/.
//
// Interpolation kernels shared by the products that put model fields on a
// finer or a different grid, and the clamps applied after them.
//
// Both kernels carry the undefined value through: a group of values (a
// stencil column, a stencil, the points of a refinement step) counts as
// undefined when its largest value, searched from the most negative single
// precision number, equals the undefined value.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tevanor {

// The single-precision value of one third: the linear weight of the point
// one third of the way, and the factor of the refined grid's spacings.
inline constexpr float kOneThird = 0.33333334f;

// A 4 x 4 stencil F(i, j), i the x position (1..4, fastest), j the y
// position: F(i, j) is element (i - 1) + 4 * (j - 1).
using Stencil = std::array<float, 16>;
using Weights4 = std::array<float, 4>;

// Monotone 4 x 4 Lagrange interpolation: wy weights the four values of each
// stencil column, wx the four column results; every sum is held to the
// interval between its two middle values. One undefined value among the
// sixteen (the others below it) makes the result undefined. Writes out only.
void cubic_interpo(float& out, const Stencil& f, const Weights4& wx, const Weights4& wy,
                   float undef);

// Threefold refinement of nz levels of nxi x nyi points into nxo x nyo
// points, nxo = 3 * nxi - 2 and nyo = 3 * nyi - 2: source point (i, j) lands
// on target point (3i - 2, 3j - 2) unchanged; the new points come from
// cubic Lagrange weights (linear ones in the first and last interval of a
// line), held between the two neighbouring values. First along y on the
// source columns, then along x on every target row. src and dst hold
// nxi * nyi * nz and nxo * nyo * nz values. Sizes that break these rules
// end the run with a diagnostic (exit status 127). A direction of one point
// is copied; one of two points has only the linear interval.
void refine_grid3x(std::span<const float> src, std::span<float> dst, float undef,
                   std::int32_t nxo, std::int32_t nyo, std::int32_t nxi, std::int32_t nyi,
                   std::int32_t nz);

// The clamp table, applied point by point after refinement and after the
// 4 x 4 interpolation onto a standard latlon grid. The undefined value
// survives each clamp.
//   max(value, 0): planes sm z0m z0t uf prc cwh qqh qs ssq q10 of the
//                  surface stack, level fields qq and cw
void clamp_non_negative(std::span<float> values);
//   min(value, 100) where defined: level field rh
void clamp_relative_humidity(std::span<float> rh, float undef);
//   min(td, tt) at the same point: level field td (and td2 with t02)
void clamp_dew_point(std::span<float> td, std::span<const float> tt);

// 1-based planes of the surface stacks that clamp_non_negative applies to:
// the 22-plane surface field stack, and the basic product's 24-plane stack
// (t02 and td2 inserted as planes 19 and 20).
inline constexpr std::array<int, 10> kNonNegativeStackPlanes = {4, 5, 6, 7, 8, 9, 10, 16, 18, 20};
inline constexpr std::array<int, 10> kNonNegativeStackPlanesWith2m = {4,  5,  6,  7,  8,
                                                                      9, 10, 16, 18, 22};

// Whether 1-based plane `plane` is one of the table's planes.
bool is_non_negative_plane(std::span<const int> table, int plane);

}  // namespace tevanor
