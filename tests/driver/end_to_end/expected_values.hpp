// Expected values of the shared end-to-end run, product by product, from
// the reference frame model: the swath grid and its domain box, the basic
// product's fields, refined source grid and standard latlon grid, and the
// storm cylinder. Shares no code with the program.
//
// Header-only.
#pragma once

#include <cfloat>
#include <cmath>
#include <string>

#include "reference_products.hpp"

namespace tevanor::test::e2e {

// The unrefined frame as a source grid: its origin is at the rotated coordinates of point (1,1),
// with the history's dx and dy and the frame's full size. The swath model locates its points on
// this grid.
inline SourceGrid agrid_source(const FrameModel& m, const History& h) {
  return {m.rlon(1, 1), m.rlat(1, 1), h.dx, h.dy, m.nx, m.ny};
}

// --- swath ----------------------------------------------------------------

class SwathModel {
 public:
  // The swath grid is sized from box_width_d1 and aspect. The domain box is sized to span the
  // least m.xx along the first column and the greatest along the last column, and the least and
  // greatest m.yy along the first and last rows. Its origin is snapped relative to the history
  // centre.
  SwathModel(const FrameModel& m, const History& h, float box_width_d1, float aspect)
      : m_(m), h_(h) {
    nx_sw = odd_size(box_width_d1 / h.dx);
    ny_sw = odd_size(static_cast<float>(nx_sw) * aspect);
    float west = FLT_MAX, east = -FLT_MAX, south = FLT_MAX, north = -FLT_MAX;
    for (int j = 1; j <= m.ny; ++j) {
      west = std::min(west, m.xx(1, j));
      east = std::max(east, m.xx(m.nx, j));
    }
    for (int i = 1; i <= m.nx; ++i) {
      south = std::min(south, m.yy(i, 1));
      north = std::max(north, m.yy(i, m.ny));
    }
    nx_box = odd_size((east - west) / h.dx);
    ny_box = odd_size((north - south) / h.dy);
    lon0 = snapped_origin(nx_box, h.dx, (east + west) * 0.5f, h.cen_lon);
    lat0 = snapped_origin(ny_box, h.dy, (north + south) * 0.5f, h.cen_lat);
    // The shifts place the box's origin inside the swath grid, counting whole steps from the
    // centre plus half the swath size. For example, if nx_sw is 81 and lon0 lies 12 steps west of
    // cen_lon, then i_shift is -12+40 = 28, so swath column 29 is box column 1.
    i_shift = nint((lon0 - h.cen_lon) / h.dx) + (nx_sw - 1) / 2;
    j_shift = nint((lat0 - h.cen_lat) / h.dy) + (ny_sw - 1) / 2;
  }

  // Plane 0..3 (p0, prc, u10, v10) at swath point (I, J).
  float value(int plane, int big_i, int big_j) const {
    const int i = big_i - i_shift, j = big_j - j_shift;
    // Swath points outside the domain box are undefined.
    if (i < 1 || i > nx_box || j < 1 || j > ny_box) return kUndef;
    const float lon = static_cast<float>(i - 1) * h_.dx + lon0;
    const float lat = static_cast<float>(j - 1) * h_.dy + lat0;
    // The box is regular in earth longitude and latitude, so each point is turned into rotated
    // coordinates before it is located on the source grid.
    const LonLat r = earth_to_rotated(lon, lat, h_.cen_lon, h_.cen_lat);
    const Stencil s = locate(agrid_source(m_, h_), r.lon, r.lat, 1);
    const Field* fields[4] = {&m_.p0, &m_.prc, &m_.u10e, &m_.v10e};
    const Field& f = *fields[plane];
    return interpolate(s, [&](int a, int b) { return f(a, b); });
  }

  int nx_sw = 0, ny_sw = 0, nx_box = 0, ny_box = 0, i_shift = 0, j_shift = 0;
  float lon0 = 0, lat0 = 0;

 private:
  const FrameModel& m_;
  const History& h_;
};

// --- basic and surface products -------------------------------------------

class BasicModel {
 public:
  // Domain other than 1 (width box_width), centred on the domain, the
  // source grid refined (DX above 0.1), surface layer on, rim reset.
  BasicModel(const FrameModel& m, const History& h, float box_width, float aspect)
      : m_(m), h_(h) {
    // Each of the ten fields is interpolated, with at_pressure against m.pp, to the 20
    // kBasicLevels at every point.
    const Field* src[10] = {&m.uu, &m.vv, &m.ww, &m.tt, &m.td, &m.qt, &m.gh, &m.qq, &m.cw, &m.rh};
    for (int f = 0; f < 10; ++f) {
      level_[f] = Field(m.nx, m.ny, 20, kUndef);
      for (int l = 1; l <= 20; ++l)
        for (int j = 1; j <= m.ny; ++j)
          for (int i = 1; i <= m.nx; ++i)
            level_[f](i, j, l) = at_pressure(*src[f], m.pp, i, j, kBasicLevels[l - 1]);
    }
    // The chained assignment gives both wind fields the same undefined-filled shape. The rotation
    // by cosa and sina is applied only where the max test shows both u and v are defined.
    uue_ = vve_ = Field(m.nx, m.ny, 20, kUndef);
    for (int l = 1; l <= 20; ++l)
      for (int j = 1; j <= m.ny; ++j)
        for (int i = 1; i <= m.nx; ++i) {
          const float u = level_[0](i, j, l), v = level_[1](i, j, l);
          if (std::max(v, u) < kUndef) {
            uue_(i, j, l) = u * m.cosa(i, j) - v * m.sina(i, j);
            vve_(i, j, l) = v * m.cosa(i, j) + u * m.sina(i, j);
          }
        }
    t02_ = td2_ = Field(m.nx, m.ny);
    for (int j = 1; j <= m.ny; ++j)
      for (int i = 1; i <= m.nx; ++i) {
        // The 2 m pressure is a linear blend of the first level and the surface by height. For
        // example, dz = 10 gives w = 0.8 and p02 = 0.2·pp + 0.8·ps. Rim points stay undefined.
        const float dz = m.gh(i, j, 1) - m.zs(i, j);
        const float w = (dz - 2.0f) / dz;
        const float p02 = (1.0f - w) * m.pp(i, j, 1) + w * m.ps(i, j);
        const bool rim = on_rim(i, j, m.nx, m.ny);
        t02_(i, j) = rim ? kUndef : m.t02(i, j);
        td2_(i, j) = rim ? kUndef : dew_point(p02, m.q02(i, j), m.t02(i, j));
      }
    // The refined grid splits each coarse interval into three while keeping both end points, so
    // 3n-2 points cover the same extent. For example, 29 columns become 85.
    source_ = {m.rlon(1, 1), m.rlat(1, 1), h.dx * kThird, h.dy * kThird, 3 * m.nx - 2,
               3 * m.ny - 2};
    spacing = source_.dx;
    nxo = odd_size(box_width / spacing);
    nyo = odd_size(static_cast<float>(nxo) * aspect);
    // The standard grid is centred on the frame's middle point, for example column 15 of 29.
    const int ic = (m.nx + 1) / 2, jc = (m.ny + 1) / 2;
    lon0 = snapped_origin(nxo, spacing, m.xx(ic, jc), h.cen_lon);
    lat0 = snapped_origin(nyo, spacing, m.yy(ic, jc), h.cen_lat);
  }

  // Plane 1..24 of the surface stack at standard grid point (io, jo).
  float plane(int p, int io, int jo) const {
    const Stencil s = stencil(io, jo);
    float v = interpolate(s, [&](int i, int j) { return source_plane(p, i, j); });
    // Planes 4 to 10, 16, 18 and 22 are floored at zero. Plane 20 (td2_) is capped by plane 19
    // (t02_), so the dew point never exceeds the temperature.
    if ((p >= 4 && p <= 10) || p == 16 || p == 18 || p == 22) v = std::max(v, 0.0f);
    if (p == 20) v = std::min(v, plane(19, io, jo));
    return v;
  }

  // Level field 1..10 (uu, vv, ww, tt, td, qt, gh, qq, cw, rh) at level l.
  float level(int f, int l, int io, int jo) const {
    const Stencil s = stencil(io, jo);
    // Fields 1 and 2 read the rotated winds, and the others read the pressure-level table.
    const Field& src = f == 1 ? uue_ : f == 2 ? vve_ : level_[f - 1];
    float v = interpolate(s, [&](int i, int j) { return refined(src, i, j, l); });
    // Fields 8 and 9 are floored at zero, and a defined field 10 is capped at 100. Field 5 is
    // capped by field 4.
    if (f == 8 || f == 9) v = std::max(v, 0.0f);
    if (f == 10 && v != kUndef) v = std::min(v, 100.0f);
    if (f == 5) v = std::min(v, level(4, l, io, jo));
    return v;
  }

  int nxo = 0, nyo = 0;
  float spacing = 0, lon0 = 0, lat0 = 0;

 private:
  Stencil stencil(int io, int jo) const {
    // The standard grid point is taken in earth longitude and latitude, turned into rotated
    // coordinates and located on the refined source grid.
    const float lon = static_cast<float>(io - 1) * spacing + lon0;
    const float lat = static_cast<float>(jo - 1) * spacing + lat0;
    const LonLat r = earth_to_rotated(lon, lat, h_.cen_lon, h_.cen_lat);
    return locate(source_, r.lon, r.lat, 12);
  }

  float source_plane(int p, int i, int j) const {
    // Planes 1 and 2 are the earth longitude and latitude of the refined source point itself. The
    // table below starts at plane 3.
    if (p <= 2) {
      const LonLat e = rotated_to_earth(source_.rlon(i), source_.rlat(j), h_.cen_lon, h_.cen_lat);
      return p == 1 ? e.lon : e.lat;
    }
    const Field* planes[25] = {nullptr,  nullptr, nullptr,  &m_.zs,   &m_.sm,   &m_.z0m,  &m_.z0t,
                               &m_.uf,   &m_.prc, &m_.cwh,  &m_.qqh,  &m_.ps,   &m_.p0,   &m_.tw,
                               &m_.qw,   &m_.ts,  &m_.qs,   &m_.sst,  &m_.ssq,  &t02_,    &td2_,
                               &m_.t10,  &m_.q10, &m_.u10e, &m_.v10e};
    return refined(*planes[p], i, j);
  }

  const FrameModel& m_;
  const History& h_;
  Field level_[10], uue_, vve_, t02_, td2_;
  SourceGrid source_;
};

// --- storm cylinder (no tilt tracking) ------------------------------------

class CylinderModel {
 public:
  CylinderModel(const FrameModel& m, const HeightFields& hf, int storm_i, int storm_j,
                float radius_km, float dr_km)
      : m_(m), hf_(hf), ic(storm_i), jc(storm_j) {
    // For example, a 300 km radius in 25 km rings gives n_r = 12.
    n_r = nint(radius_km / dr_km);
    dr_m = dr_km * 1000.0f;
    // Automatic azimuths: the table entry not above n_r pi (at least 9).
    float mm = static_cast<float>(static_cast<double>(n_r) * static_cast<double>(3.1415927f));
    if (mm < 9.0f) mm = 9.0f;
    // e is the whole power of ten in mm/9, and it is never negative because mm is at least 9. The
    // largest table entry not above mm/10^e is then scaled back up. For n_r = 12: mm = 37.70, e =
    // 0, and the entry is 36, so dtheta is 2π/36. For n_r = 40: mm = 125.66, e = 1, x = 12.57, and
    // n_az = 120.
    const int e = static_cast<int>(std::log(mm / 9.0f) / std::log(10.0f));
    const float power = static_cast<float>(std::pow(10, e));
    const float x = mm / power;
    const int table[11] = {9, 12, 15, 18, 24, 30, 36, 48, 60, 72, 90};
    int t = 0;
    while (t + 1 < 11 && static_cast<float>(table[t + 1]) <= x) ++t;
    n_az = static_cast<int>(power) * table[t];
    dtheta = static_cast<float>(2.0 * static_cast<double>(3.1415927f) / n_az);
    const float c = m.cosa(ic, jc), s = m.sina(ic, jc);
    const float sigma = s >= 0.0f ? 1.0f : -1.0f;
    // Recovers the angle at the storm point from its cosine and sine. asin is used where |c| is
    // above 0.70710677, and acos carrying the sign of s is used elsewhere.
    alpha = c > 0.70710677f    ? std::asin(s)
            : c < -0.70710677f ? static_cast<float>(sigma * kPiSingle - std::asin(double{s}))
                               : sigma * std::acos(c);
  }

  // Surface plane 1..22 at azimuth a (0..n_az) and ring r (0..n_r).
  float plane(int p, int a, int r) const {
    // Azimuth 0 and azimuth n_az are the same direction.
    if (a == 0) a = n_az;
    const Field* planes[21] = {nullptr, &m_.xx,  &m_.yy, &m_.zs,  &m_.sm,  &m_.z0m, &m_.z0t,
                               &m_.uf,  &m_.prc, &m_.cwh, &m_.qqh, &m_.ps,  &m_.p0,  &m_.tw,
                               &m_.qw,  &m_.ts,  &m_.qs,  &m_.sst, &m_.ssq, &m_.t10, &m_.q10};
    float v = kUndef;
    if (r == 0) {
      // Ring 0 is the storm point itself: planes up to 20 are read there directly, and the wind
      // planes are undefined.
      v = p <= 20 ? (*planes[p])(ic, jc) : kUndef;
    } else {
      const Sample s = sample(a, r);
      if (!s.inside) return kUndef;
      if (p <= 20) {
        // Planes 17 and 18 are defined only where sst is defined at all four corners.
        const Field& gate = (p == 17 || p == 18) ? m_.sst : *planes[p];
        if (defined(s, gate)) v = bilinear(s, *planes[p]);
      } else if (defined(s, m_.u10) && defined(s, m_.v10)) {
        const float u = bilinear(s, m_.u10), w = bilinear(s, m_.v10);
        // The wind is rotated into the sample's direction theta: plane 21 is its component along
        // theta and plane 22 its component across.
        v = p == 21 ? w * s.sin_t + u * s.cos_t : w * s.cos_t - u * s.sin_t;
      }
    }
    // Plane 4 is rounded to 1 at 0.99 or above, and to 0 otherwise.
    if (p == 4 && v != kUndef) v = v >= 0.99f ? 1.0f : 0.0f;
    return v;
  }

  // Level field 1..13 (pp, qq, cw, tt, td, qt, uu, vv, ww, ux, vx, mw, rh)
  // at height level l.
  float level(int f, int l, int a, int r) const {
    if (a == 0) a = n_az;
    const Field* direct[14] = {nullptr, &hf_.pp, &hf_.qq, &hf_.cw, &hf_.tt, &hf_.td, &hf_.qt,
                               nullptr, nullptr, &hf_.ww, &hf_.ux, &hf_.vx, nullptr, &hf_.rh};
    // At ring 0 only the directly read fields are defined.
    if (r == 0) return direct[f] ? (*direct[f])(ic, jc, l) : kUndef;
    const Sample s = sample(a, r);
    if (!s.inside) return kUndef;
    // A sample is used only where pp, ux and vx are all defined at its four corners on level l.
    for (const Field* g : {&hf_.pp, &hf_.ux, &hf_.vx})
      if (!defined(s, *g, l)) return kUndef;
    if (direct[f]) return bilinear(s, *direct[f], l);
    if (f == 12) {
      const float w = bilinear(s, hf_.ww, l), p = bilinear(s, hf_.pp, l);
      const float q = bilinear(s, hf_.qq, l), t = bilinear(s, hf_.tt, l);
      // Field 12 is w·p·100 divided by 287.053·(1+0.608q)·t, all four inputs interpolated at the
      // sample.
      return w * p * 100.0f / ((q * 0.608f + 1.0f) * 287.053f * t);
    }
    const float u = bilinear(s, hf_.uu, l), v = bilinear(s, hf_.vv, l);
    return f == 7 ? v * s.sin_t + u * s.cos_t : v * s.cos_t - u * s.sin_t;
  }

  int n_r = 0, n_az = 0;
  float dr_m = 0, dtheta = 0, alpha = 0;

 private:
  struct Sample {
    bool inside = false;
    int icol = 0, jrow = 0;
    float wx = 0, wy = 0, cos_t = 0, sin_t = 0;
  };

  Sample sample(int a, int r) const {
    Sample s;
    // Theta falls by dtheta with each azimuth step and is offset by alpha.
    const float theta = 4.712389f - static_cast<float>(a) * dtheta - alpha;
    s.cos_t = std::cos(theta);
    s.sin_t = std::sin(theta);
    const float distance = static_cast<float>(r) * dr_m;
    const float oy = s.sin_t * distance / m_.dy_m;
    // Truncating toward zero and then stepping down for negative offsets gives the row below. For
    // example, oy = -1.3 gives jo = -2 and wy = 0.7. An exact negative whole number such as -2.0
    // gives jo = -3 and wy = 1.
    int jo = static_cast<int>(oy);
    if (oy < 0.0f) jo -= 1;
    s.wy = oy - static_cast<float>(jo);
    s.jrow = jc + jo;
    // Rows within three of either edge are outside, and the sample returns with inside still
    // false.
    if (s.jrow < 4 || s.jrow + 1 > m_.ny - 3) return s;
    // The east-west spacing is the mean of the storm row's row_dx and the sample's row_dx,
    // interpolated between its two rows by wy.
    const float dxl = 0.5f * ((1.0f - s.wy) * m_.row_dx(s.jrow) + m_.row_dx(jc) +
                              s.wy * m_.row_dx(s.jrow + 1));
    const float ox = distance * s.cos_t / dxl;
    int io = static_cast<int>(ox);
    if (ox < 0.0f) io -= 1;
    s.wx = ox - static_cast<float>(io);
    s.icol = ic + io;
    // Columns must keep the same three-point margin as rows.
    s.inside = s.icol >= 4 && s.icol + 1 <= m_.nx - 3;
    return s;
  }

  // Defined only when all four corners lie below kUndef.
  static bool defined(const Sample& s, const Field& f, int l = 1) {
    return std::max({f(s.icol, s.jrow, l), f(s.icol + 1, s.jrow, l), f(s.icol, s.jrow + 1, l),
                     f(s.icol + 1, s.jrow + 1, l)}) < kUndef;
  }
  // Weights the two columns by wx and the two rows by wy.
  static float bilinear(const Sample& s, const Field& f, int l = 1) {
    return s.wx * (s.wy * f(s.icol + 1, s.jrow + 1, l) + (1.0f - s.wy) * f(s.icol + 1, s.jrow, l)) +
           (1.0f - s.wx) * (s.wy * f(s.icol, s.jrow + 1, l) + (1.0f - s.wy) * f(s.icol, s.jrow, l));
  }

  const FrameModel& m_;
  const HeightFields& hf_;
  int ic, jc;
};

}  // namespace tevanor::test::e2e
