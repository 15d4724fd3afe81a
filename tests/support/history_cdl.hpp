// A tiny model history file in CDL, for end-to-end tests of the frame
// reader: an E-grid of 4 x 7 stored points (A-grid 7 x 7) and 2 layers,
// the eight domain attributes and the 24 history fields, over a chosen
// number of frames. Values are simple and plausible; each field holds
// one value everywhere, so the A-grid fields are known exactly.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace tevanor::test {

// Switches that each change one part of the generated file; the defaults give two frames and a
// well-formed file. t_memory_order is written verbatim as the MemoryOrder attribute of T.
struct HistoryCdlOptions {
  int frames = 2;
  bool double_mslp = false;      // store MSLP as a double-precision field
  bool omit_domain_dx = false;   // leave out the "DX" attribute
  bool bad_field_type = false;   // give U10 a FieldType that does not match its float type
  std::string t_memory_order = "XYZ";
};

// Joins count copies of value with ", "; a count of 0 gives an empty string.
inline std::string cdl_values(std::size_t count, const std::string& value) {
  std::string s;
  for (std::size_t n = 0; n < count; ++n) {
    if (n) s += ", ";
    s += value;
  }
  return s;
}

// The header declares every variable and attribute, and the data section follows only when there
// is at least one frame. Sizes: nxe by nye stored points per plane (28), nz full layers and kz =
// nz + 1 staggered levels.
inline std::string history_cdl(const HistoryCdlOptions& o) {
  const int nxe = 4, nye = 7, nz = 2, kz = 3;
  const std::size_t plane = nxe * nye;
  // Declares a (Time, south_north, west_east) variable of the given type, with its FieldType and
  // the MemoryOrder "XY ".
  auto var2 = [&](const std::string& type, const std::string& name, int field_type) {
    return "  " + type + " " + name + "(Time, south_north, west_east) ;\n    " + name +
           ":FieldType = " + std::to_string(field_type) + " ;\n    " + name +
           ":MemoryOrder = \"XY \" ;\n";
  };
  auto var3 = [&](const std::string& name, const std::string& zdim, const std::string& order) {
    return "  float " + name + "(Time, " + zdim + ", south_north, west_east) ;\n    " + name +
           ":FieldType = 104 ;\n    " + name + ":MemoryOrder = \"" + order + "\" ;\n";
  };
  std::string cdl = "netcdf history {\ndimensions:\n  Time = UNLIMITED ;\n  DateStrLen = 19 ;\n"
                    "  west_east = 4 ;\n  south_north = 7 ;\n  bottom_top = 2 ;\n"
                    "  bottom_top_stag = 3 ;\nvariables:\n  char Times(Time, DateStrLen) ;\n";
  // With bad_field_type, U10 stays float but is labelled FieldType 105, the value this file gives
  // double MSLP.
  cdl += var2("float", "U10", o.bad_field_type ? 105 : 104);
  cdl += var2("float", "V10", 104);
  // double_mslp changes the declared type and the FieldType together, so the two still agree.
  cdl += var2(o.double_mslp ? "double" : "float", "MSLP", o.double_mslp ? 105 : 104);
  cdl += var2("float", "ACPREC", 104);
  cdl += "  int NPREC(Time) ;\n    NPREC:FieldType = 106 ;\n    NPREC:MemoryOrder = \"0  \" ;\n";
  cdl += "  float XTIME(Time) ;\n    XTIME:FieldType = 104 ;\n    XTIME:MemoryOrder = \"0  \" ;\n";
  for (const char* name : {"HLAT", "HLON", "Z0", "SM", "FIS", "SST", "QS", "THS", "USTAR",
                           "TWBS", "QWBS"})
    cdl += var2("float", name, 104);
  cdl += var3("U", "bottom_top", "XYZ");
  cdl += var3("V", "bottom_top", "XYZ");
  cdl += var3("W", "bottom_top_stag", "XYZ");
  cdl += var3("T", "bottom_top", o.t_memory_order);
  cdl += var3("Q", "bottom_top", "XYZ");
  cdl += var3("PINT", "bottom_top_stag", "XYZ");
  cdl += var3("CWM", "bottom_top", "XYZ");
  // A second variable whose name differs from U10 only in case; it holds 1 where U10 holds 5.
  cdl += "  float u10(Time, south_north, west_east) ;\n    u10:FieldType = 104 ;\n"
         "    u10:MemoryOrder = \"XY \" ;\n";
  // Each grid dimension attribute is one more than its dimension: 5 against west_east 4, 8 against
  // south_north 7, 3 against bottom_top 2.
  cdl += "\n// global attributes:\n  :WEST-EAST_GRID_DIMENSION = 5 ;\n"
         "  :SOUTH-NORTH_GRID_DIMENSION = 8 ;\n  :BOTTOM-TOP_GRID_DIMENSION = 3 ;\n"
         "  :CEN_LAT = 20.f ;\n  :CEN_LON = -60.f ;\n";
  if (!o.omit_domain_dx) cdl += "  :DX = 0.18f ;\n";
  cdl += "  :DY = 0.18f ;\n  :DT = 30.f ;\n";
  // With no frames the file has only its header: Time is UNLIMITED with zero records, and no data
  // section is written.
  if (o.frames == 0) return cdl + "}\n";

  cdl += "data:\n";
  std::vector<std::string> stamps, xtimes;
  for (int f = 0; f < o.frames; ++f) {
    char stamp[32];
    // Frame f gets hour 6 * f in two digits, so frame 1 is hour 06; its XTIME is 360 * f.
    std::snprintf(stamp, sizeof stamp, "\"2026-08-01_%02d:00:00\"", 6 * f);
    stamps.push_back(stamp);
    xtimes.push_back(std::to_string(360 * f));
  }
  auto join = [](const std::vector<std::string>& v) {
    std::string s;
    for (std::size_t n = 0; n < v.size(); ++n) s += (n ? ", " : "") + v[n];
    return s;
  };
  auto frames2 = [&](const std::string& value) {
    return cdl_values(plane * static_cast<std::size_t>(o.frames), value);
  };
  // W and PINT use kz levels, so with two frames W gets 28 * 3 * 2 = 168 values, and T gets 28 * 2
  // * 2 = 112.
  auto frames3 = [&](int levels, const std::string& value) {
    return cdl_values(plane * static_cast<std::size_t>(levels * o.frames), value);
  };
  cdl += " Times = " + join(stamps) + " ;\n";
  cdl += " U10 = " + frames2("5") + " ;\n V10 = " + frames2("-2") + " ;\n";
  cdl += " MSLP = " + frames2("101000") + " ;\n ACPREC = " + frames2("0.002") + " ;\n";
  cdl += " NPREC = " + cdl_values(static_cast<std::size_t>(o.frames), "720") + " ;\n";
  cdl += " XTIME = " + join(xtimes) + " ;\n";
  cdl += " HLAT = " + frames2("19.64") + " ;\n HLON = " + frames2("-60.36") + " ;\n";
  cdl += " Z0 = " + frames2("0.001") + " ;\n SM = " + frames2("1") + " ;\n";
  cdl += " FIS = " + frames2("0") + " ;\n SST = " + frames2("302") + " ;\n";
  cdl += " QS = " + frames2("0.02") + " ;\n THS = " + frames2("301") + " ;\n";
  cdl += " USTAR = " + frames2("0.3") + " ;\n TWBS = " + frames2("-10") + " ;\n";
  cdl += " QWBS = " + frames2("-100") + " ;\n";
  cdl += " U = " + frames3(nz, "5") + " ;\n V = " + frames3(nz, "-2") + " ;\n";
  cdl += " W = " + frames3(kz, "0.1") + " ;\n T = " + frames3(nz, "290") + " ;\n";
  cdl += " Q = " + frames3(nz, "0.012") + " ;\n";
  // PINT differs from the other fields: in each frame, its three staggered levels take 100000,
  // 90000 and 80000 in turn, each repeated over one plane. The loop runs frames on the outside and
  // levels inside, matching the (Time, bottom_top_stag, ...) layout. The empty check keeps a
  // separator from being placed before the first value.
  std::string pint;
  for (int f = 0; f < o.frames; ++f)
    for (const char* p : {"100000", "90000", "80000"})
      pint += std::string(pint.empty() ? "" : ", ") + cdl_values(plane, p);
  cdl += " PINT = " + pint + " ;\n CWM = " + frames3(nz, "0") + " ;\n";
  cdl += " u10 = " + frames2("1") + " ;\n}\n";
  return cdl;
}

// The first guess the storm search starts from: the domain centre.
inline constexpr const char* kHistoryStormCenter = "  20.0  -60.0  0.0\n";

// Writes the CDL as a netCDF classic file with ncgen; true on success.
inline bool write_history_file(const std::filesystem::path& file, const HistoryCdlOptions& o) {
  // The CDL is left beside the netCDF file as file.cdl.
  const std::filesystem::path cdl = file.string() + ".cdl";
  write_file(cdl, history_cdl(o));
  const std::string command = "ncgen -k classic -o '" + file.string() + "' '" + cdl.string() + "'";
  // Any failure, including ncgen being absent from PATH, gives a nonzero status from std::system
  // and so false.
  return std::system(command.c_str()) == 0;
}

}  // namespace tevanor::test
