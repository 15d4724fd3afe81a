// A well-formed model file over 3 frames on a 3 x 2 grid with 2 layers and
// 3 interfaces: 2-D, 3-D and interface fields, an integer, a double, a
// logical, a 1-D, a time-only and an "ext_scalar" variable, and domain
// attributes. Every value follows a formula of its frame and indices, so
// tests can check what they read.
#pragma once

#include <string>

#include "nc_fixture.hpp"

namespace tevanor::test {

// Builds the CDL text of a NetCDF model file in which every data value is a closed formula of its
// frame and 1-based indices, so readers can be checked against t2_value, u_value, w_value,
// nprec_value and lmask_value. model_cdl declares the dimensions, ten variables with Times first,
// and the global attributes. It then appends each variable's data as one flat list that runs frame
// by frame, x fastest, then y, then level. The constants here size those lists and must stay in
// step with the dimension lengths written into the CDL text.
inline constexpr int kNx = 3, kNy = 2, kNz = 2, kNzStag = 3, kFrames = 3;

// Each stamp is exactly 19 characters, matching DateStrLen; the Times data line writes them in
// this order, so frame f carries kStamps[f - 1].
inline const char* const kStamps[kFrames] = {"2024-09-01_00:00:00", "2024-09-01_03:00:00",
                                             "2024-09-01_06:00:00"};

// Values by frame f (1..3) and indices i, j, k counted from 1, x fastest.
inline float t2_value(int f, int i, int j) { return f * 100 + j * 10 + i; }
inline float u_value(int f, int i, int j, int k) { return f * 1000 + k * 100 + j * 10 + i; }
inline double w_value(int f, int i, int j, int k) { return f + k * 0.25 + j * 0.125 + i * 0.5; }
inline int nprec_value(int f, int i, int j) { return f * 10 + j * 3 + i; }
// Ignores the frame, so LMASK holds the same pattern at each of the three frames; for example i =
// 1, j = 1 gives 2.
inline int lmask_value(int i, int j) { return (i + j) % 3; }  // 0, 1 or 2

inline std::string model_cdl() {
  // Emits kFrames * count_per_frame values and splits each running index n into a frame counted
  // from 1 and an offset within that frame; with count_per_frame 6, n = 7 gives frame 2, offset 1.
  auto frames = [](int count_per_frame, auto value) {
    return cdl_list(kFrames * count_per_frame, [&](int n) {
      return std::to_string(value(n / count_per_frame + 1, n % count_per_frame));
    });
  };
  const int plane = kNx * kNy;
  // Offsets decode x fastest: n = 10 in the 3 x 2 plane gives i = 2, j = 2, k = 2, so U there is
  // u_value(f, 2, 2, 2) = f * 1000 + 222.
  auto i_of = [](int n) { return n % kNx + 1; };
  auto j_of = [](int n) { return n / kNx % kNy + 1; };
  auto k_of = [](int n) { return n / (kNx * kNy) + 1; };
  // The grid-dimension attributes are one more than the unstaggered lengths west_east, south_north
  // and bottom_top; the read tests get WEST-EAST_GRID_DIMENSION back as 4 and DX as 0.5.
  std::string cdl =
      "netcdf model {\n"
      "dimensions:\n"
      "  Time = UNLIMITED ;\n  DateStrLen = 19 ;\n  west_east = 3 ;\n  south_north = 2 ;\n"
      "  bottom_top = 2 ;\n  bottom_top_stag = 3 ;\n  ext_scalar = 1 ;\n"
      "variables:\n"
      "  char Times(Time, DateStrLen) ;\n"
      "  float T2(Time, south_north, west_east) ;\n"
      "    T2:FieldType = 104 ;\n    T2:MemoryOrder = \"XY \" ;\n"
      "  float U(Time, bottom_top, south_north, west_east) ;\n"
      "    U:FieldType = 104 ;\n    U:MemoryOrder = \"XYZ\" ;\n"
      "  float PINT(Time, bottom_top_stag, south_north, west_east) ;\n"
      "    PINT:FieldType = 104 ;\n    PINT:MemoryOrder = \"XYZ\" ;\n"
      "  double W(Time, bottom_top_stag, south_north, west_east) ;\n"
      "    W:FieldType = 105 ;\n    W:MemoryOrder = \"XYZ\" ;\n"
      "  int NPREC(Time, south_north, west_east) ;\n"
      "    NPREC:FieldType = 106 ;\n    NPREC:MemoryOrder = \"XY \" ;\n"
      "  float XTIME(Time) ;\n"
      "    XTIME:FieldType = 104 ;\n    XTIME:MemoryOrder = \"0  \" ;\n"
      "  float SC(Time, ext_scalar) ;\n"
      "    SC:FieldType = 104 ;\n    SC:MemoryOrder = \"0  \" ;\n"
      "  int LMASK(Time, south_north, west_east) ;\n"
      "    LMASK:FieldType = 107 ;\n    LMASK:MemoryOrder = \"XY \" ;\n"
      "  float HLEV(Time, bottom_top) ;\n"
      "    HLEV:FieldType = 104 ;\n    HLEV:MemoryOrder = \"Z  \" ;\n"
      "  :WEST-EAST_GRID_DIMENSION = 4 ;\n  :SOUTH-NORTH_GRID_DIMENSION = 3 ;\n"
      "  :BOTTOM-TOP_GRID_DIMENSION = 3 ;\n  :CEN_LAT = 25.5f ;\n  :DX = 0.5f ;\n"
      "  :DT = 30.25 ;\n  :TRIPLE = 1.5f, 2.5f, 3.5f ;\n  :FLAGS = 1, 0, 2 ;\n"
      "  :TITLE = \"abc\" ;\n"
      "data:\n";
  cdl += "  Times = \"" + std::string(kStamps[0]) + "\", \"" + kStamps[1] + "\", \"" +
         kStamps[2] + "\" ;\n";
  cdl += "  T2 = " + frames(plane, [&](int f, int n) { return t2_value(f, i_of(n), j_of(n)); }) +
         " ;\n";
  cdl += "  U = " + frames(plane * kNz, [&](int f, int n) {
           return u_value(f, i_of(n), j_of(n), k_of(n));
         }) + " ;\n";
  cdl += "  PINT = " + frames(plane * kNzStag, [&](int f, int n) {
           return u_value(f, i_of(n), j_of(n), k_of(n)) + 0.5f;
         }) + " ;\n";
  cdl += "  W = " + frames(plane * kNzStag, [&](int f, int n) {
           return w_value(f, i_of(n), j_of(n), k_of(n));
         }) + " ;\n";
  cdl += "  NPREC = " +
         frames(plane, [&](int f, int n) { return nprec_value(f, i_of(n), j_of(n)); }) + " ;\n";
  // XTIME has one value per frame, and so does SC, because its second dimension ext_scalar has
  // length 1.
  cdl += "  XTIME = " + frames(1, [](int f, int) { return f * 180.0f; }) + " ;\n";
  cdl += "  SC = " + frames(1, [](int f, int) { return f + 0.5f; }) + " ;\n";
  cdl += "  LMASK = " +
         frames(plane, [&](int, int n) { return lmask_value(i_of(n), j_of(n)); }) + " ;\n";
  // HLEV ignores x and y: n is the level offset, so frame 1 holds 11 and 12.
  cdl += "  HLEV = " + frames(kNz, [](int f, int n) { return f * 10.0f + n + 1; }) + " ;\n";
  cdl += "}\n";
  return cdl;
}

}  // namespace tevanor::test
