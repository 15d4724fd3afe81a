// The sample history file tool, run as a child process into a fresh
// directory; its files are checked with the netCDF library and read back
// through the access layer as the driver reads them.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "exit_statuses.hpp"
#include "qmx_io.hpp"
#include "qmx_status.hpp"
#include "run_program.hpp"

using namespace tevanor::test;

namespace {

// Launches the tool from the directory named by the TEVANOR_TOOLS environment variable, with the
// fresh directory as its working directory, so relative output names such as h.nc land there.
// ADD_FAILURE does not stop the test, so an unset variable still runs the program under the bare
// path "/make_sample_history".
ChildResult run_tool(const std::vector<std::string>& args, const TempDir& dir) {
  const std::string tools = environment("TEVANOR_TOOLS");
  if (tools.empty()) ADD_FAILURE() << "TEVANOR_TOOLS is not set";
  return run_program(tools + "/make_sample_history", args, dir.path());
}

// A netCDF file open for reading; every failed inquiry fails the test.
class NcFile {
 public:
  // ok_ records whether the open succeeded. Tests check ok() and stop before any inquiry, because
  // the handle id_ keeps its value of -1 when the open fails.
  explicit NcFile(const std::filesystem::path& path) {
    ok_ = nc_open(path.c_str(), NC_NOWRITE, &id_) == NC_NOERR;
    EXPECT_TRUE(ok_) << "cannot open " << path;
  }
  // Only a handle that was actually opened is closed, so a failed open leaves nothing to release.
  ~NcFile() {
    if (ok_) nc_close(id_);
  }
  bool ok() const { return ok_; }

  // Failures use EXPECT rather than ASSERT, so the test goes on. A missing dimension reports a
  // length of 0 instead of stopping.
  std::size_t dim_length(const char* name) const {
    int dim = 0;
    std::size_t length = 0;
    EXPECT_EQ(nc_inq_dimid(id_, name, &dim), NC_NOERR) << name;
    EXPECT_EQ(nc_inq_dimlen(id_, dim, &length), NC_NOERR) << name;
    return length;
  }
  // Compares the dimension's id with the file's unlimited dimension. Neither inquiry is checked
  // here: the callers compare the boolean result.
  bool is_unlimited(const char* name) const {
    int dim = 0, unlimited = -1;
    nc_inq_dimid(id_, name, &dim);
    nc_inq_unlimdim(id_, &unlimited);
    return dim == unlimited;
  }
  // Returns -1 when the variable is absent, after recording a failure. Every later inquiry that
  // uses that id then fails as well.
  int var(const std::string& name) const {
    int v = -1;
    EXPECT_EQ(nc_inq_varid(id_, name.c_str(), &v), NC_NOERR) << name;
    return v;
  }
  // Gives NC_NAT if the variable cannot be found, so a type comparison then fails instead of
  // matching by accident.
  nc_type type(const std::string& name) const {
    nc_type t = NC_NAT;
    nc_inq_vartype(id_, var(name), &t);
    return t;
  }
  // Dimension names and lengths in the library's order, slowest first.
  std::vector<std::string> dim_names(const std::string& name) const {
    // The library fills dims with dimension ids, and each id is turned into its name here. The
    // array is sized NC_MAX_VAR_DIMS so it fits any variable.
    int ndims = 0;
    int dims[NC_MAX_VAR_DIMS];
    nc_inq_var(id_, var(name), nullptr, nullptr, &ndims, dims, nullptr);
    std::vector<std::string> names;
    for (int d = 0; d < ndims; ++d) {
      char text[NC_MAX_NAME + 1] = {};
      nc_inq_dimname(id_, dims[d], text);
      names.push_back(text);
    }
    return names;
  }
  int int_attribute(int v, const char* name) const {
    int value = 0;
    EXPECT_EQ(nc_get_att_int(id_, v, name, &value), NC_NOERR) << name;
    return value;
  }
  float float_attribute(int v, const char* name) const {
    float value = 0;
    EXPECT_EQ(nc_get_att_float(id_, v, name, &value), NC_NOERR) << name;
    return value;
  }
  nc_type attribute_type(int v, const char* name) const {
    nc_type t = NC_NAT;
    nc_inq_atttype(id_, v, name, &t);
    return t;
  }
  // The string is sized by the attribute's stored length, so it holds exactly the stored
  // characters and no terminator. For MemoryOrder "XY " the trailing blank is kept.
  std::string text_attribute(int v, const char* name) const {
    std::size_t length = 0;
    EXPECT_EQ(nc_inq_attlen(id_, v, name, &length), NC_NOERR) << name;
    std::string value(length, '\0');
    nc_get_att_text(id_, v, name, value.data());
    return value;
  }
  // Reads one row of the Times variable: start {record, 0} and count {1, 19} select the 19
  // characters of a single stamp such as 2023-12-31_23:30:00.
  std::string stamp(std::size_t record) const {
    std::string value(19, '\0');
    const std::size_t start[] = {record, 0}, count[] = {1, 19};
    EXPECT_EQ(nc_get_vara_text(id_, var("Times"), start, count, value.data()), NC_NOERR);
    return value;
  }
  // One time record of a variable (all its spatial values, x fastest).
  std::vector<float> record(const std::string& name, std::size_t record) const {
    // Dimension 0 is the record (Time) dimension. The element count n is the product of the
    // remaining dimension lengths, so a Time-only scalar such as XTIME gives n = 1.
    const int v = var(name);
    int ndims = 0;
    int dims[NC_MAX_VAR_DIMS];
    nc_inq_var(id_, v, nullptr, nullptr, &ndims, dims, nullptr);
    std::size_t start[NC_MAX_VAR_DIMS] = {}, count[NC_MAX_VAR_DIMS] = {};
    std::size_t n = 1;
    for (int d = 0; d < ndims; ++d) {
      nc_inq_dimlen(id_, dims[d], &count[d]);
      // Every dimension's length is still written into count, because the remaining entries after
      // count[0] select whole dimensions in the read below.
      if (d > 0) n *= count[d];
    }
    // Only the record dimension is narrowed, to the single record asked for. start stays zero for
    // every other dimension, so the whole spatial field is read. The library converts stored int
    // and double values to float.
    start[0] = record;
    count[0] = 1;
    std::vector<float> values(n);
    EXPECT_EQ(nc_get_vara_float(id_, v, start, count, values.data()), NC_NOERR) << name;
    return values;
  }
  // Reads the same one-record hyperslab as record(), but asks the library for double values. The
  // float read is used only to size the result.
  std::vector<double> record_double(const std::string& name, std::size_t record) const {
    const std::vector<float> f = this->record(name, record);
    std::vector<double> values(f.size());
    const int v = var(name);
    int ndims = 0;
    int dims[NC_MAX_VAR_DIMS];
    nc_inq_var(id_, v, nullptr, nullptr, &ndims, dims, nullptr);
    std::size_t start[NC_MAX_VAR_DIMS] = {}, count[NC_MAX_VAR_DIMS] = {};
    for (int d = 1; d < ndims; ++d) nc_inq_dimlen(id_, dims[d], &count[d]);
    start[0] = record;
    count[0] = 1;
    // For count, only dimensions 1 and up are queried. count[0] is then set to 1, matching
    // record().
    EXPECT_EQ(nc_get_vara_double(id_, v, start, count, values.data()), NC_NOERR) << name;
    return values;
  }

 private:
  // The handle stays -1 until nc_open succeeds.
  int id_ = -1;
  bool ok_ = false;
};

// The true centre the tool prints for a frame.
struct Centre {
  int frame = 0;
  std::string stamp;
  double minutes = 0, lat = 0, lon = 0;
  long i = 0, j = 0;
  double x = 0, y = 0, pmin = 0;
};

// Scans the tool's standard output line by line. It keeps only lines of the form "centre" followed
// by exactly ten fields, so any other output is ignored.
std::vector<Centre> parse_centres(const std::string& out) {
  std::vector<Centre> centres;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    // When the last line has no newline, find returns npos. substr then takes the rest of the
    // string, and at is set to the end, which stops the loop.
    at = end == std::string::npos ? out.size() : end + 1;
    Centre c;
    char stamp[32] = {};
    // %31s stops after 31 characters, leaving room in stamp for the terminating zero.
    if (std::sscanf(line.c_str(), "centre %d %31s %lf %lf %lf %ld %ld %lf %lf %lf", &c.frame, stamp,
                    &c.minutes, &c.lat, &c.lon, &c.i, &c.j, &c.x, &c.y, &c.pmin) == 10) {
      c.stamp = stamp;
      centres.push_back(c);
    }
  }
  return centres;
}

// A-grid column of stored value x (1-based) of row y.
int mass_column(int x, int y) { return y % 2 == 1 ? 2 * x - 1 : 2 * x; }
// The wind points take the A-grid columns the mass points skip. For x = 1, row 1 gives wind column
// 2 and mass column 1, while row 2 gives wind column 1 and mass column 2.
int wind_column(int x, int y) { return y % 2 == 1 ? 2 * x : 2 * x - 1; }

// Earth to rotated coordinates (degrees) about (lon0, lat0).
void earth_to_rotated(double lon, double lat, double lon0, double lat0, double& rlon,
                      double& rlat) {
  const double d2r = 0.01745329238474369;
  const double s0 = std::sin(lat0 * d2r), c0 = std::cos(lat0 * d2r);
  const double phi = lat * d2r, lam = (lon - lon0) * d2r;
  // r is the rotated latitude of the point, measured from a pole tilted by lat0. lam is the
  // longitude measured from lon0.
  const double r = std::asin(std::sin(phi) * c0 - std::cos(phi) * s0 * std::cos(lam));
  const double y = std::sin(lam) * std::cos(phi) / std::cos(r);
  rlat = r / d2r;
  // asin only yields angles within ±90 degrees, which is enough because every tested point lies
  // close to the rotated origin.
  rlon = std::asin(y) / d2r;  // the grid spans far less than 90 degrees
}

// The expected storage of one output variable: its netCDF type, its FieldType and MemoryOrder
// attribute values, and its dimension names.
struct FieldLayout {
  const char* name;
  nc_type type;
  int field_type;
  const char* memory_order;
  std::vector<std::string> dims;  // slowest first
};

TEST(SampleHistory, WritesTheModelFileLayout) {
  TempDir dir;
  // With --start-date 22:30 and --first-minutes 60, the first frame falls at 23:30. The 90-minute
  // interval puts the second frame at 01:00 on the next day, across a year boundary. --double T
  // makes T the one variable stored in double precision.
  const ChildResult result =
      run_tool({"-o", "h.nc", "--frames", "2", "--start-date", "2023-12-31_22:30:00",
                "--first-minutes", "60", "--interval", "90", "--double", "T", "--ix", "21",
                "--jy", "40", "--kz", "7", "--dx", "0.2", "--dy", "0.15", "--cen-lat", "25.5",
                "--cen-lon", "-80.25", "--dt", "45", "--nprec", "240"},
               dir);
  // An empty standard output is checked too, because --print-centres is not given.
  ASSERT_EQ(result.exit_status, 0) << describe(result);
  EXPECT_EQ(result.out, "");
  NcFile nc(dir / "h.nc");
  ASSERT_TRUE(nc.ok());

  // Time must be the unlimited record dimension. That lets frames be appended, and the access
  // layer finds them along it.
  EXPECT_TRUE(nc.is_unlimited("Time"));
  EXPECT_EQ(nc.dim_length("Time"), 2u);
  EXPECT_EQ(nc.dim_length("DateStrLen"), 19u);
  EXPECT_EQ(nc.type("Times"), NC_CHAR);
  EXPECT_EQ(nc.dim_names("Times"), (std::vector<std::string>{"Time", "DateStrLen"}));
  EXPECT_EQ(nc.stamp(0), "2023-12-31_23:30:00");
  EXPECT_EQ(nc.stamp(1), "2024-01-01_01:00:00");

  // Grid sizes are stored as the ix, jy and kz values given, as int attributes. The real-valued
  // settings are checked below as float attributes that compare exactly equal to the float of each
  // argument.
  EXPECT_EQ(nc.attribute_type(NC_GLOBAL, "WEST-EAST_GRID_DIMENSION"), NC_INT);
  EXPECT_EQ(nc.int_attribute(NC_GLOBAL, "WEST-EAST_GRID_DIMENSION"), 21);
  EXPECT_EQ(nc.int_attribute(NC_GLOBAL, "SOUTH-NORTH_GRID_DIMENSION"), 40);
  EXPECT_EQ(nc.int_attribute(NC_GLOBAL, "BOTTOM-TOP_GRID_DIMENSION"), 7);
  const struct {
    const char* name;
    float value;
  } reals[] = {{"CEN_LAT", 25.5f}, {"CEN_LON", -80.25f}, {"DX", 0.2f}, {"DY", 0.15f}, {"DT", 45.0f}};
  for (const auto& r : reals) {
    EXPECT_EQ(nc.attribute_type(NC_GLOBAL, r.name), NC_FLOAT) << r.name;
    EXPECT_EQ(nc.float_attribute(NC_GLOBAL, r.name), r.value) << r.name;
  }

  // Stored shapes: nxe = 20 values per row, nye = 39 rows, 6 layers, 7 interfaces.
  const std::vector<std::string> surface = {"Time", "y_egrid", "x_egrid"};
  // Stored sizes are one less than the arguments horizontally (ix 21 gives 20, jy 40 gives 39).
  // There is one layer fewer than kz (6), and one interface per kz (7).
  const std::vector<std::string> layers = {"Time", "z_layers", "y_egrid", "x_egrid"};
  const std::vector<std::string> interfaces = {"Time", "z_interfaces", "y_egrid", "x_egrid"};
  const std::vector<std::string> scalar = {"Time"};
  EXPECT_EQ(nc.dim_length("x_egrid"), 20u);
  EXPECT_EQ(nc.dim_length("y_egrid"), 39u);
  EXPECT_EQ(nc.dim_length("z_layers"), 6u);
  EXPECT_EQ(nc.dim_length("z_interfaces"), 7u);
  const FieldLayout fields[] = {
      {"U10", NC_FLOAT, 104, "XY ", surface},     {"V10", NC_FLOAT, 104, "XY ", surface},
      {"MSLP", NC_FLOAT, 104, "XY ", surface},    {"ACPREC", NC_FLOAT, 104, "XY ", surface},
      {"NPREC", NC_INT, 106, "0  ", scalar},      {"XTIME", NC_FLOAT, 104, "0  ", scalar},
      {"HLAT", NC_FLOAT, 104, "XY ", surface},    {"HLON", NC_FLOAT, 104, "XY ", surface},
      {"Z0", NC_FLOAT, 104, "XY ", surface},      {"SM", NC_FLOAT, 104, "XY ", surface},
      {"FIS", NC_FLOAT, 104, "XY ", surface},     {"SST", NC_FLOAT, 104, "XY ", surface},
      {"QS", NC_FLOAT, 104, "XY ", surface},      {"THS", NC_FLOAT, 104, "XY ", surface},
      {"USTAR", NC_FLOAT, 104, "XY ", surface},   {"TWBS", NC_FLOAT, 104, "XY ", surface},
      {"QWBS", NC_FLOAT, 104, "XY ", surface},    {"U", NC_FLOAT, 104, "XYZ", layers},
      {"V", NC_FLOAT, 104, "XYZ", layers},        {"W", NC_FLOAT, 104, "XYZ", interfaces},
      {"T", NC_DOUBLE, 105, "XYZ", layers},       {"Q", NC_FLOAT, 104, "XYZ", layers},
      {"PINT", NC_FLOAT, 104, "XYZ", interfaces}, {"CWM", NC_FLOAT, 104, "XYZ", layers},
  };
  // SCOPED_TRACE labels any failure in this pass with the variable's name. T is the one variable
  // given NC_DOUBLE and FieldType 105, as requested by --double T.
  for (const FieldLayout& f : fields) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(nc.type(f.name), f.type);
    EXPECT_EQ(nc.dim_names(f.name), f.dims);
    EXPECT_EQ(nc.attribute_type(nc.var(f.name), "FieldType"), NC_INT);
    EXPECT_EQ(nc.int_attribute(nc.var(f.name), "FieldType"), f.field_type);
    EXPECT_EQ(nc.attribute_type(nc.var(f.name), "MemoryOrder"), NC_CHAR);
    EXPECT_EQ(nc.text_attribute(nc.var(f.name), "MemoryOrder"), f.memory_order);
  }
  // XTIME holds the minutes from the start: 60 for the first frame, and 60 + 90 = 150 for the
  // second.
  EXPECT_EQ(nc.record("XTIME", 0), std::vector<float>{60.0f});
  EXPECT_EQ(nc.record("XTIME", 1), std::vector<float>{150.0f});
  // NPREC is an int variable; record() reads it through the float interface, so 240 compares as
  // 240.0f.
  EXPECT_EQ(nc.record("NPREC", 1), std::vector<float>{240.0f});
}

// The layer's reading side finds the frames, the variables' shapes and
// types, and the values the tool wrote.
TEST(SampleHistory, ReadsBackThroughTheAccessLayer) {
  using namespace tevanor;
  TempDir dir;
  const ChildResult result = run_tool(
      {"-o", "h.nc", "--frames", "2", "--ix", "12", "--jy", "20", "--kz", "5", "--double", "T"},
      dir);
  ASSERT_EQ(result.exit_status, 0) << describe(result);
  // The access layer reports through status rather than by return value, so status is checked
  // after each call.
  std::int32_t status = STATUS_OK, handle = 0;
  ext_ncd_ioinit("", status);
  ext_ncd_open_for_read((dir / "h.nc").string(), 0, 0, "", handle, status);
  ASSERT_EQ(status, STATUS_OK);
  std::string stamp(19, ' ');
  std::vector<std::string> stamps;
  // The loop calls get_next_time until status stops being STATUS_OK, collecting one stamp per
  // frame. The end of the frames must then show up as STATUS_NO_MORE_TIMES rather than as some
  // other failure.
  for (ext_ncd_get_next_time(handle, stamp, status); status == STATUS_OK;
       ext_ncd_get_next_time(handle, stamp, status)) {
    stamps.push_back(stamp);
  }
  EXPECT_EQ(status, STATUS_NO_MORE_TIMES);
  EXPECT_EQ(stamps, (std::vector<std::string>{"2024-09-10_00:00:00", "2024-09-10_03:00:00"}));

  // Stored shapes: 11 values per row, 19 rows, 4 layers.
  const struct {
    // ix 12, jy 20 and kz 5 give stored lengths 11, 19 and 4. NPREC has no spatial dimensions, so
    // its expected ndim is 0 and its length list is empty.
    const char* name;
    std::int32_t ndim;
    std::vector<std::int32_t> lengths;
    const char* order;
    std::int32_t type;
  } cases[] = {
      {"U", 3, {11, 19, 4}, "XYZ", TYPE_REAL},
      {"T", 3, {11, 19, 4}, "XYZ", TYPE_DOUBLE},
      {"MSLP", 2, {11, 19}, "XY ", TYPE_REAL},
      {"NPREC", 0, {}, "0  ", TYPE_INTEGER},
  };
  NcFile nc(dir / "h.nc");
  ASSERT_TRUE(nc.ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t ndim = -1, type = 0;
    std::string order(3, ' '), tag(1, ' ');
    std::int32_t start[3] = {}, end[3] = {};
    // Fills ndim, the memory order, the type and the end indices. end holds each dimension's
    // length, which is compared for the first ndim entries only.
    ext_ncd_get_var_info(handle, c.name, ndim, order, tag, start, end, type, status);
    ASSERT_EQ(status, STATUS_OK);
    EXPECT_EQ(ndim, c.ndim);
    EXPECT_EQ(std::vector<std::int32_t>(end, end + ndim), c.lengths);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(type, c.type);
    // The integer variable is only described, not read, because the read below asks for REAL
    // values.
    if (type == TYPE_INTEGER) continue;
    std::size_t n = 1;
    for (std::int32_t length : c.lengths) n *= static_cast<std::size_t>(length);
    std::vector<float> values(n);
    const std::int32_t ones[3] = {1, 1, 1};
    // Reads the second frame by its stamp. The start indices are all ones and the end indices
    // equal the lengths, so the whole field comes back as floats, even for the double variable T.
    // The result must match what the netCDF library itself returns for that record.
    ext_ncd_read_field(handle, stamps[1], c.name, values.data(), TYPE_REAL, 0, 0, 0, c.order,
                       "", nullptr, ones, end, ones, end, ones, end, status);
    ASSERT_EQ(status, STATUS_OK);
    EXPECT_EQ(values, nc.record(c.name, 1));
  }
  ext_ncd_ioclose(handle, status);
  EXPECT_EQ(status, STATUS_OK);
}

// The layer finds a frame's record by its stamp: frames closer than a
// second would share one stamp and the later would overwrite the earlier.
TEST(SampleHistory, FramesSharingATimeStampEndWithADiagnostic) {
  TempDir dir;
  // An interval of 0.005 minutes is 0.3 s, so three frames span 0.6 s and all print as the same
  // second. The tool must refuse to write rather than let one record overwrite another.
  const ChildResult result = run_tool({"-o", "h.nc", "--frames", "3", "--interval", "0.005"}, dir);
  EXPECT_EQ(result.exit_status, kExitDiagnostic) << describe(result);
  EXPECT_NE(result.err.find("make_sample_history: h.nc: time stamp 2024-09-10_00:00:00"),
            std::string::npos)
      << result.err;
}

TEST(SampleHistory, MassPointCoordinatesFollowTheRotatedGrid) {
  TempDir dir;
  const ChildResult result = run_tool({"-o", "h.nc", "--ix", "21", "--jy", "40", "--dx", "0.2",
                                       "--dy", "0.15", "--cen-lat", "25.5", "--cen-lon", "-80.25"},
                                      dir);
  ASSERT_EQ(result.exit_status, 0) << describe(result);
  NcFile nc(dir / "h.nc");
  ASSERT_TRUE(nc.ok());
  const std::vector<float> hlat = nc.record("HLAT", 0), hlon = nc.record("HLON", 0);
  // A-grid 39 x 39 centred on the rotated origin: column i lies at (i - 20) DX.
  const int nxe = 20, nye = 39, centre = 20;
  // Values are stored x fastest, so row y, value x sits at index (y - 1) * 20 + (x - 1). A-grid
  // column 20 and row 20 map to the rotated origin.
  ASSERT_EQ(hlat.size(), static_cast<std::size_t>(nxe * nye));
  double worst = 0.0;
  for (int y = 1; y <= nye; ++y) {
    for (int x = 1; x <= nxe; ++x) {
      const std::size_t n = static_cast<std::size_t>((y - 1) * nxe + (x - 1));
      double rlon = 0, rlat = 0;
      earth_to_rotated(hlon[n], hlat[n], -80.25, 25.5, rlon, rlat);
      // Example: x = 1, y = 1 is mass column 1, which should lie at rotated longitude (1 - 20) *
      // 0.2 = -3.8 degrees and rotated latitude (1 - 20) * 0.15 = -2.85 degrees. The worst
      // deviation over all points must stay under 0.0002 degrees.
      worst = std::max(worst, std::fabs(rlon - (mass_column(x, y) - centre) * 0.2));
      worst = std::max(worst, std::fabs(rlat - (y - centre) * 0.15));
    }
  }
  EXPECT_LT(worst, 2.0e-4);
  // The first two values of a row differ (two A-grid columns apart).
  EXPECT_NE(hlon[0], hlon[1]);
}

// Distance in A-grid steps between the stored point at A-grid (i, j) and a
// fractional A-grid position.
double grid_distance(int i, int j, double x, double y) {
  return std::hypot(i - x, j - y);
}

// Runs one storm in each hemisphere. The northern case sets the storm position, and the southern
// case sets a steering motion instead. Each case checks the printed centres against the pressure
// and wind fields written for the same frames.
TEST(SampleHistory, VortexCentreLiesWhereTheToolSays) {
  const struct {
    const char* name;
    std::vector<std::string> where;
    double sense;  // +1 counter-clockwise
  } cases[] = {
      {"north", {"--cen-lat", "20", "--cen-lon", "-70", "--storm-lat", "20.3", "--storm-lon", "-70.6"}, 1.0},
      {"south", {"--cen-lat", "-15", "--cen-lon", "150", "--storm-u", "3", "--storm-v", "-2"}, -1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> args = {"-o",         "h.nc", "--frames", "3",     "--interval", "360",
                                     "--pressure-deficit", "50", "--vmax", "50", "--env-pressure",
                                     "1012",       "--print-centres"};
    args.insert(args.end(), c.where.begin(), c.where.end());
    const ChildResult result = run_tool(args, dir);
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const std::vector<Centre> centres = parse_centres(result.out);
    ASSERT_EQ(centres.size(), 3u) << result.out;
    EXPECT_NE(centres[0].x, centres[2].x) << "the vortex moves";
    NcFile nc(dir / "h.nc");
    ASSERT_TRUE(nc.ok());
    // With the default grid, the stored fields have 30 values per row and 59 rows.
    const int nxe = 30, nye = 59;
    for (std::size_t f = 0; f < centres.size(); ++f) {
      SCOPED_TRACE(f);
      const Centre& centre = centres[f];
      EXPECT_EQ(centre.frame, static_cast<int>(f) + 1);
      // With an environmental pressure of 1012 and a deficit of 50, the printed central pressure
      // is 1012 - 50 = 962.
      EXPECT_EQ(centre.pmin, 962.0);
      EXPECT_EQ(nc.stamp(f), centre.stamp);
      EXPECT_EQ(centre.i, std::lround(centre.x));
      EXPECT_EQ(centre.j, std::lround(centre.y));
      const std::vector<float> mslp = nc.record("MSLP", f);
      std::size_t lowest = 0;
      // Finds the index of the first lowest MSLP value. Ties keep the earlier index, because the
      // comparison is strict.
      for (std::size_t n = 1; n < mslp.size(); ++n) lowest = mslp[n] < mslp[lowest] ? n : lowest;
      // Converts the index back to 1-based (x, y), with x fastest. For example, index 31 gives x =
      // 2, y = 2.
      const int x = static_cast<int>(lowest % nxe) + 1, y = static_cast<int>(lowest / nxe) + 1;
      // Mass points lie on every other A-grid point: the nearest is at most
      // one step from any position.
      EXPECT_LE(grid_distance(mass_column(x, y), y, centre.x, centre.y), 1.05);
      // MSLP is in pascals, while the printed pmin is in hectopascals. The lowest stored value may
      // not fall below 96200 Pa, and must lie below 101200 Pa by at least half of the 5000 Pa
      // deficit.
      EXPECT_GE(mslp[lowest], 96200.0f);
      EXPECT_LT(mslp[lowest], 101200.0f - 0.5f * 5000.0f);

      // The 10 m wind turns about the centre in the hemisphere's sense and
      // peaks near the maximum wind.
      const std::vector<float> u10 = nc.record("U10", f), v10 = nc.record("V10", f);
      float fastest = 0.0f;
      for (int wy = 1; wy <= nye; ++wy) {
        for (int wx = 1; wx <= nxe; ++wx) {
          const std::size_t n = static_cast<std::size_t>((wy - 1) * nxe + (wx - 1));
          fastest = std::max(fastest, std::hypot(u10[n], v10[n]));
          // Wind points use the other column parity. Distances are in A-grid steps from the
          // printed fractional centre.
          const double dx = wind_column(wx, wy) - centre.x, dy = wy - centre.y;
          const double r = std::hypot(dx, dy);
          // Only points in a ring from 1.5 to 4 steps from the centre are tested, away from the
          // singular centre and from the outer flow.
          if (r < 1.5 || r > 4.0) continue;
          // dx * v - dy * u is the vertical component of position × wind. Multiplied by sense, it
          // must be positive: counter-clockwise in the north and clockwise in the south.
          EXPECT_GT(c.sense * (dx * v10[n] - dy * u10[n]), 0.0) << "wind point " << wx << "," << wy;
        }
      }
      // Vortex-relative peak 50 m/s, steering flow under 4.3 m/s.
      EXPECT_GT(fastest, 0.9f * 50.0f);
      // The peak speed must reach 90 percent of the 50 m/s maximum wind. It may exceed 50 m/s only
      // by less than 4.3 m/s, the allowance for the steering flow added to it.
      EXPECT_LT(fastest, 50.0f + 4.3f);
    }
  }
}

TEST(SampleHistory, StormCenterFileHoldsTheFirstPositionAsAFreeFormatRecord) {
  TempDir dir;
  // The file written by --storm-center holds the storm latitude and longitude and the minutes of
  // the first frame (180 here).
  const ChildResult result =
      run_tool({"-o", "h.nc", "--frames", "2", "--first-minutes", "180", "--storm-lat", "21.5",
                "--storm-lon", "-70.25", "--storm-center", "storm_center"},
               dir);
  ASSERT_EQ(result.exit_status, 0) << describe(result);
  // Record blank, then three 15-column reals, each after a separating blank.
  EXPECT_EQ(read_file(dir / "storm_center"),
            std::string(" ") + "   21.50000    " + " " + "  -70.25000    " + " " +
                "   180.0000    " + "\n");
}

TEST(SampleHistory, OneFilePerFrame) {
  TempDir dir;
  const ChildResult result = run_tool(
      {"-o", "h.nc", "--frames", "2", "--interval", "360", "--per-frame", "--print-centres"}, dir);
  ASSERT_EQ(result.exit_status, 0) << describe(result);
  // --per-frame writes one file per frame, naming each by the -o name plus an underscore and a
  // three-digit 1-based frame number. Nothing else may appear in the directory.
  EXPECT_EQ(directory_entries(dir.path()), (std::vector<std::string>{"h.nc_001", "h.nc_002"}));
  const std::vector<Centre> centres = parse_centres(result.out);
  ASSERT_EQ(centres.size(), 2u);
  const char* stamps[] = {"2024-09-10_00:00:00", "2024-09-10_06:00:00"};
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    // The file name built here assumes a single-digit frame number, which covers the two frames of
    // this test.
    NcFile nc(dir / ("h.nc_00" + std::to_string(f + 1)));
    ASSERT_TRUE(nc.ok());
    EXPECT_EQ(nc.dim_length("Time"), 1u);
    EXPECT_EQ(nc.stamp(0), stamps[f]);
    EXPECT_EQ(centres[static_cast<std::size_t>(f)].stamp, stamps[f]);
    // Each file holds one record, yet XTIME still counts minutes from the run's start: 0 for the
    // first frame and 360 for the second.
    EXPECT_EQ(nc.record("XTIME", 0), std::vector<float>{360.0f * static_cast<float>(f)});
  }
}

TEST(SampleHistory, DoubleFieldHoldsTheSingleFieldsValues) {
  TempDir dir;
  const std::vector<std::string> common = {"--frames", "2", "--ix", "12", "--jy", "20"};
  std::vector<std::string> single = {"-o", "single.nc"}, wide = {"-o", "double.nc", "--double", "PINT"};
  single.insert(single.end(), common.begin(), common.end());
  wide.insert(wide.end(), common.begin(), common.end());
  ASSERT_EQ(run_tool(single, dir).exit_status, 0);
  // The two runs differ only in --double PINT, so their fields come from the same settings.
  ASSERT_EQ(run_tool(wide, dir).exit_status, 0);
  NcFile a(dir / "single.nc"), b(dir / "double.nc");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(b.type("PINT"), NC_DOUBLE);
  for (std::size_t f = 0; f < 2; ++f) {
    const std::vector<float> expected = a.record("PINT", f);
    const std::vector<double> stored = b.record_double("PINT", f);
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t n = 0; n < stored.size(); ++n) {
      // Each double must equal its float counterpart widened exactly, with no rounding in between.
      ASSERT_EQ(stored[n], static_cast<double>(expected[n])) << n;
    }
  }
}

TEST(SampleHistory, FileWithoutFrames) {
  TempDir dir;
  ASSERT_EQ(run_tool({"-o", "h.nc", "--frames", "0"}, dir).exit_status, 0);
  NcFile nc(dir / "h.nc");
  ASSERT_TRUE(nc.ok());
  // With zero frames, the file still defines every variable but holds no records.
  EXPECT_EQ(nc.dim_length("Time"), 0u);
  EXPECT_EQ(nc.type("PINT"), NC_FLOAT);
}

// Levels and surfaces fit together: interface pressures fall upward from
// the surface pressure, which equals MSLP at sea and lies below it on land;
// terrain exactly where the sea mask is 0; humidities and condensate not
// negative; roughness and friction velocity positive; no vertical motion at
// the ground.
TEST(SampleHistory, FieldsFitTogether) {
  TempDir dir;
  ASSERT_EQ(run_tool({"-o", "h.nc", "--frames", "2"}, dir).exit_status, 0);
  NcFile nc(dir / "h.nc");
  ASSERT_TRUE(nc.ok());
  // With the default grid there are 30 * 59 = 1770 points per level, 11 interfaces and 10 layers.
  // A record holds level k at offset k * plane.
  const std::size_t plane = 30 * 59, kz = 11, nz = 10;
  const std::size_t f = 1;
  const auto pint = nc.record("PINT", f), mslp = nc.record("MSLP", f), fis = nc.record("FIS", f),
             sm = nc.record("SM", f), t = nc.record("T", f), q = nc.record("Q", f),
             cwm = nc.record("CWM", f), w = nc.record("W", f), z0 = nc.record("Z0", f),
             ustar = nc.record("USTAR", f);
  std::size_t land = 0;
  for (std::size_t n = 0; n < plane; ++n) {
    // Interface 0 is the ground. Each higher interface must have a strictly lower pressure than
    // the one below it.
    for (std::size_t k = 1; k < kz; ++k) ASSERT_LT(pint[k * plane + n], pint[(k - 1) * plane + n]);
    ASSERT_TRUE(sm[n] == 0.0f || sm[n] == 1.0f);
    land += sm[n] == 0.0f;
    if (sm[n] == 1.0f) {
      ASSERT_EQ(fis[n], 0.0f);
      // At sea (SM 1), the surface interface pressure must match MSLP to within 0.05 Pa. On land
      // it must be lower, because the terrain height is above zero.
      ASSERT_NEAR(pint[n], mslp[n], 0.05f);
    } else {
      ASSERT_GT(fis[n], 0.0f);
      ASSERT_LT(pint[n], mslp[n]);
    }
    // Vertical motion at the ground interface must be exactly zero.
    ASSERT_EQ(w[n], 0.0f);
    ASSERT_GT(z0[n], 0.0f);
    ASSERT_GT(ustar[n], 0.0f);
    for (std::size_t k = 0; k < nz; ++k) {
      ASSERT_GT(t[k * plane + n], 180.0f);
      ASSERT_LT(t[k * plane + n], 320.0f);
      ASSERT_GT(q[k * plane + n], 0.0f);
      ASSERT_LT(q[k * plane + n], 0.03f);
      ASSERT_GE(cwm[k * plane + n], 0.0f);
    }
  }
  EXPECT_GT(land, 0u);
  // Some points must be land, but fewer than half of the plane.
  EXPECT_LT(land, plane / 2);
}

// ACPREC accumulates within the precipitation bucket (NPREC DT = 180
// minutes here) and starts again after it, so with a vortex at rest the
// value at every point is the rate times the hours since the last bucket
// reset.
TEST(SampleHistory, PrecipitationAccumulatesWithinTheBucket) {
  TempDir dir;
  // DT 30 s times NPREC 360 gives a 10800 s, or 180-minute, bucket. Frames come every 60 minutes,
  // and the zero storm motion keeps the rain pattern fixed.
  ASSERT_EQ(run_tool({"-o", "h.nc", "--frames", "5", "--interval", "60", "--storm-u", "0",
                      "--storm-v", "0", "--dt", "30", "--nprec", "360"},
                     dir)
                .exit_status,
            0);
  NcFile nc(dir / "h.nc");
  ASSERT_TRUE(nc.ok());
  const std::vector<float> hour = nc.record("ACPREC", 1);
  // Frames at 0, 60, 120 and 180 minutes hold 0 to 3 hours of rain. The frame at 240 minutes holds
  // 240 - 180 = 60 minutes, after the reset at the end of the bucket.
  const float hours_in_bucket[] = {0, 1, 2, 3, 1};
  for (std::size_t f = 0; f < 5; ++f) {
    const std::vector<float> acc = nc.record("ACPREC", f);
    for (std::size_t n = 0; n < acc.size(); ++n) {
      // The tolerance is relative to the hourly amount, and the small absolute term lets points
      // with no rain compare exactly.
      ASSERT_NEAR(acc[n], hour[n] * hours_in_bucket[f], 1e-6f * hour[n] + 1e-12f) << f << " " << n;
    }
  }
  float most = 0;
  for (float v : hour) most = std::max(most, v);
  EXPECT_GT(most, 0.01f);  // over 10 mm/h in the eyewall
}

TEST(SampleHistory, BadCommandLinesEndWithADiagnostic) {
  // Each argument list is rejected by the tool: out-of-range or non-numeric sizes, a negative
  // frame count, NPREC or an unknown name for --double, an unknown option, an impossible date, a
  // zero or huge grid step, an option with no value, a zero interval, per-frame output with no
  // frames, and a negative maximum wind.
  const std::vector<std::vector<std::string>> cases = {
      {"--jy", "61"},         {"--ix", "abc"},         {"--ix", "3"},
      {"--frames", "-1"},     {"--double", "NPREC"},   {"--double", "NOPE"},
      {"--bogus", "1"},       {"--start-date", "2024-02-30_00:00:00"},
      {"--dx", "0"},          {"--dy", "1e40"},        {"--ix"},
      {"--frames", "2", "--interval", "0"},            {"--per-frame", "--frames", "0"},
      {"--vmax", "-5"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    TempDir dir;
    std::vector<std::string> full = {"-o", "h.nc"};
    full.insert(full.end(), args.begin(), args.end());
    const ChildResult result = run_tool(full, dir);
    EXPECT_EQ(result.exit_status, kExitDiagnostic) << describe(result);
    // rfind starting at position 0 matches only at the start, so the message must begin with the
    // tool's name.
    EXPECT_EQ(result.err.rfind("make_sample_history: ", 0), 0u) << result.err;
    // A rejected command line must leave no output file behind.
    EXPECT_TRUE(directory_entries(dir.path()).empty());
  }
}

TEST(SampleHistory, UnwritableOutputEndsWithADiagnostic) {
  TempDir dir;
  // The missing subdirectory does not exist in the fresh directory, so the output cannot be
  // created. The message must name the path.
  const ChildResult result = run_tool({"-o", "missing/h.nc"}, dir);
  EXPECT_EQ(result.exit_status, kExitDiagnostic) << describe(result);
  EXPECT_NE(result.err.find("missing/h.nc"), std::string::npos) << result.err;
}

}  // namespace
