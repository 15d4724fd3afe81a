// Reading fields: the driver's read path over every frame, the conversions
// between stored and requested types, placing and mirroring sections, and
// every refusal.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "access_layer_fixture.hpp"
#include "model_fixture.hpp"
#include "text.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

// Tests ext_ncd_read_field against the model fixture. It covers the driver's loop over times and
// variables, reads that convert between stored and requested types, sections placed inside a
// larger caller's array, memory orders that transpose or mirror dimensions, and each refusal with
// its status and exact warning text. ReadFieldTest opens a fresh model file for each test, and its
// read helper takes one Bounds of 1-based bounds per dimension. Expected values come from the
// fixture's formulas (through stored_value for frame 1), and value_bytes, value_at and
// array_of_minus_ones handle caller's arrays of several types as raw bytes.
std::string blanks_then(int blanks, const std::string& number) {
  return std::string(blanks, ' ') + number;
}

// The bounds of one read, per memory-order dimension.
struct Bounds {
  // Each vector holds one entry per letter of the memory order, 1-based and inclusive; the section
  // is where the stored values land inside the caller's memory range.
  std::vector<std::int32_t> domain_start, memory_start, memory_end, section_start, section_end;
};

// The whole stored field: every start 1, every end the stored length.
Bounds whole(const std::vector<std::int32_t>& lengths) {
  // Both ranges cover the stored lengths exactly, so whole({3, 2}) reads a 3 x 2 field into a 3 x
  // 2 array.
  const std::vector<std::int32_t> ones(lengths.size(), 1);
  return {ones, ones, lengths, ones, lengths};
}

class ReadFieldTest : public AccessLayerTest {
 protected:
  void SetUp() override {
    AccessLayerTest::SetUp();
    // Each test reads its own freshly opened model file through handle_, which read passes on.
    handle_ = open_read(make_file("model.nc", model_cdl()));
  }

  std::int32_t read(const std::string& name, void* field, std::int32_t type,
                    const std::string& order, const Bounds& b,
                    const std::string& stamp = kStamps[0]) {
    // Preset so that a call which never writes status shows up as -99.
    std::int32_t status = -99;
    // The domain end is the memory end in every read, so only the domain start can differ from the
    // memory range.
    const std::vector<std::int32_t> domain_end = b.memory_end;
    ext_ncd_read_field(handle_, stamp, name, field, type, 0, 0, 0, order, "", nullptr,
                       b.domain_start.data(), domain_end.data(), b.memory_start.data(),
                       b.memory_end.data(), b.section_start.data(), b.section_end.data(),
                       status);
    return status;
  }

  std::int32_t handle_ = 0;
};

// The driver's loop: every frame, every variable, its information, and a
// read with the stored lengths as bounds in the order its dimensions name.
TEST_F(ReadFieldTest, DriverReadPathOverThreeFrames) {
  std::int32_t dims[3] = {0, 0, 0}, status = -1, delivered = 0;
  ext_ncd_get_dom_ti_integer(handle_, "WEST-EAST_GRID_DIMENSION", dims, 1, delivered, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(dims[0], 4);
  float dx = 0;
  ext_ncd_get_dom_ti_real(handle_, "DX", &dx, 1, delivered, status);
  EXPECT_EQ(dx, 0.5f);

  std::string stamp(19, ' ');
  int frame = 0;
  // Each call advances one frame; after the third the status turns to STATUS_NO_MORE_TIMES and the
  // loop ends.
  for (ext_ncd_get_next_time(handle_, stamp, status); status == STATUS_OK;
       ext_ncd_get_next_time(handle_, stamp, status)) {
    ++frame;
    const int f = frame;
    EXPECT_EQ(stamp, kStamps[f - 1]);
    int variables = 0;
    std::string name(31, ' ');
    // The variable walk starts over for each frame, which is why eight variables are counted at
    // every frame.
    for (ext_ncd_get_next_var(handle_, name, status); status == STATUS_OK;
         ext_ncd_get_next_var(handle_, name, status)) {
      // start and end begin at 1, so a dimension the variable lacks counts as length 1 in the
      // product below.
      std::int32_t ndim = 0, type = 0, start[3] = {1, 1, 1}, end[3] = {1, 1, 1};
      std::string order(3, ' '), tag(1, ' ');
      ext_ncd_get_var_info(handle_, name, ndim, order, tag, start, end, type, status);
      ASSERT_EQ(status, STATUS_OK) << name;
      // LMASK is stored as a logical and is read in StoredAndRequestedTypes instead, which leaves
      // 8 of the 9 variables.
      if (type == TYPE_LOGICAL) continue;
      ++variables;
      // The order is picked by the reported rank: 0 reads as "0", 1 as "Z", 2 as "XY" and 3 as
      // "XYZ".
      const char* orders[] = {"0", "Z", "XY", "XYZ"};
      const Bounds b = whole(std::vector<std::int32_t>(end, end + 3));
      const std::size_t count = static_cast<std::size_t>(end[0]) * end[1] * end[2];
      std::vector<float> reals(count, -1.0f);
      std::vector<std::int32_t> ints(count, -1);
      // Integers are read as integers and every other type as real, so W's doubles arrive
      // converted to float.
      const std::int32_t as = type == TYPE_INTEGER ? TYPE_INTEGER : TYPE_REAL;
      void* field = as == TYPE_INTEGER ? static_cast<void*>(ints.data()) : reals.data();
      ASSERT_EQ(read(name, field, as, orders[ndim], b, stamp), STATUS_OK) << name << messages();
      const std::string var(trim_right(name));
      // x is fastest: at(3, 2, 1) on a 3 x 2 plane is reals[5].
      auto at = [&](int i, int j, int k) { return reals[(i - 1) + (j - 1) * end[0] +
                                                        (k - 1) * end[0] * end[1]]; };
      if (var == "T2") {
        EXPECT_EQ(at(3, 2, 1), t2_value(f, 3, 2));
      }
      if (var == "U") {
        EXPECT_EQ(at(2, 1, 2), u_value(f, 2, 1, 2));
      }
      if (var == "PINT") {
        EXPECT_EQ(at(1, 2, 3), u_value(f, 1, 2, 3) + 0.5f);
      }
      if (var == "W") {
        EXPECT_EQ(at(3, 1, 3), static_cast<float>(w_value(f, 3, 1, 3)));
      }
      if (var == "NPREC") {
        // ints[4] is i = 2, j = 2 on a 3-wide row: (2 - 1) + (2 - 1) * 3 = 4.
        EXPECT_EQ(ints[4], nprec_value(f, 2, 2));
      }
      if (var == "XTIME") {
        EXPECT_EQ(reals[0], f * 180.0f);
      }
      if (var == "SC") {  // a stored scalar at every frame
        EXPECT_EQ(reals[0], f + 0.5f);
      }
      if (var == "HLEV") {
        EXPECT_EQ(at(2, 1, 1), f * 10.0f + 2);
      }
    }
    EXPECT_EQ(status, STATUS_NO_MORE_VARIABLES);
    EXPECT_EQ(variables, 8);
  }
  EXPECT_EQ(frame, 3);
  EXPECT_EQ(status, STATUS_NO_MORE_TIMES);
  // The reads have cleared the flag that the open left set.
  EXPECT_FALSE(handle_table[handle_ - 1].first_operation);
  EXPECT_EQ(messages(), "");
}

TEST_F(ReadFieldTest, StoredAndRequestedTypes) {
  const Bounds u_bounds = whole({3, 2, 2});
  std::vector<double> doubles(12, -1.0);
  // U is stored as float and read as double at the second stamp; doubles[11] is i = 3, j = 2, k =
  // 2, so 2000 + 200 + 20 + 3 = 2223.
  EXPECT_EQ(read("U", doubles.data(), TYPE_DOUBLE, "XYZ", u_bounds, kStamps[1]), STATUS_OK);
  EXPECT_EQ(doubles[11], u_value(2, 3, 2, 2));
  std::vector<double> w(18, -1.0);
  // W is stored and read as double; w[17] is w_value(1, 3, 2, 3) = 1 + 0.75 + 0.25 + 1.5 = 3.5.
  EXPECT_EQ(read("W", w.data(), TYPE_DOUBLE, "XYZ", whole({3, 2, 3})), STATUS_OK);
  EXPECT_EQ(w[17], w_value(1, 3, 2, 3));
  std::vector<std::int32_t> mask(6, -1);
  EXPECT_EQ(read("LMASK", mask.data(), TYPE_LOGICAL, "XY", whole({3, 2})), STATUS_OK);
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 3; ++i) {
      // A stored 2 reads as false.
      EXPECT_EQ(mask[(i - 1) + (j - 1) * 3], lmask_value(i, j) == 1 ? 1 : 0);
    }
  EXPECT_EQ(messages(), "");
}

TEST_F(ReadFieldTest, TypeRefusals) {
  struct Case {
    std::string name;
    std::int32_t type;
    std::string site;
  };
  // An integer read as real is refused at one site; a logical read as integer, a real read as
  // logical and an unknown type code are refused at another.
  const Case cases[] = {{"NPREC", TYPE_REAL, "2690"}, {"LMASK", TYPE_INTEGER, "2696"},
                        {"T2", TYPE_LOGICAL, "2696"}, {"NPREC", 999, "2696"}};
  for (const Case& c : cases) {
    clear_messages();
    std::vector<float> field(6, -1.0f);
    EXPECT_EQ(read(c.name, field.data(), c.type, "XY", whole({3, 2})), STATUS_TYPE_MISMATCH)
        << c.name;
    EXPECT_EQ(messages(), line("Warning TYPE MISMATCH in qmx_io, line" + blanks_then(9, c.site)));
    // A refused read writes nothing into the field.
    EXPECT_EQ(field[0], -1.0f);
  }
}

TEST_F(ReadFieldTest, LengthAndShapeRefusals) {
  std::vector<float> field(16, -1.0f);
  // A 4-wide request of the 3-wide T2 reads past the stored end, and the message names the
  // requested and the stored length.
  EXPECT_EQ(read("T2", field.data(), TYPE_REAL, "XY", whole({4, 2})), STATUS_READ_PAST_EOF);
  EXPECT_EQ(messages(), line("Warning READ PAST EOF in ext_ncd_read_field of T2" +
                             blanks_then(12, "4") + " >" + blanks_then(12, "3")));
  clear_messages();
  // The stored rank counts Time, so T2 has 3 dimensions while an XYZ request needs 3 + 1 = 4.
  EXPECT_EQ(read("T2", field.data(), TYPE_REAL, "XYZ", whole({3, 2, 1})), STATUS_VARIABLE_NOT_3D);
  EXPECT_EQ(messages(),
            line("Fatal error BAD VARIABLE DIMENSION in ext_ncd_read_field T2" +
                 std::string(kStamps[0])) +
                line("  StoredDim" + blanks_then(13, "3") + "  .NE. NDim+1" + blanks_then(13, "4")));
  clear_messages();
  Bounds empty = whole({3, 2});
  // A section from 3 to 2 holds no values.
  empty.section_start[0] = 3;
  empty.section_end[0] = 2;
  EXPECT_EQ(read("T2", field.data(), TYPE_REAL, "XY", empty), STATUS_ZERO_LENGTH_READ);
  EXPECT_EQ(messages(), line("Warning ZERO LENGTH READ in qmx_io, line" + blanks_then(9, "2770")));
  EXPECT_EQ(field, std::vector<float>(16, -1.0f));
}

TEST_F(ReadFieldTest, SectionOutsideTheCallersArrayIsRefused) {
  std::vector<float> field(4, -1.0f);
  Bounds b = whole({3, 2});
  // The section still runs 1 to 3 in x, but the caller's array ends at 2.
  b.memory_end = {2, 2};
  EXPECT_EQ(read("T2", field.data(), TYPE_REAL, "XY", b), STATUS_DIMENSIONS_INCONSISTENT);
  EXPECT_EQ(messages(), line("Warning dim" + blanks_then(13, "1") + "  Section (" +
                             blanks_then(12, "1") + " :" + blanks_then(12, "3") +
                             " ) outside Memory (" + blanks_then(12, "1") + " :" +
                             blanks_then(12, "2") + " ) in qmx_io, line" + blanks_then(9, "2783")));
  EXPECT_EQ(field, std::vector<float>(4, -1.0f));
}

TEST_F(ReadFieldTest, StampNotInTheFile) {
  std::vector<float> field(6, -1.0f);
  const std::string stamp = "2030-01-01_00:00:00";
  // An unknown stamp fails the time lookup, whose own warnings come before the read's status
  // warning.
  EXPECT_EQ(read("T2", field.data(), TYPE_REAL, "XY", whole({3, 2}), stamp),
            STATUS_TIME_NOT_FOUND);
  EXPECT_EQ(messages(),
            line("Warning TIME " + stamp + " NOT FOUND in qmx_io, line" + blanks_then(10, "410")) +
                line("Warning in qmx_io, line" + blanks_then(10, "638")) +
                line("  Bad time index for DateStr = " + stamp) +
                line("Warning Status =" + blanks_then(12, "-3") + "  in qmx_io, line" +
                     blanks_then(9, "2800")));
  EXPECT_EQ(field[0], -1.0f);
}

TEST_F(ReadFieldTest, ArgumentRefusals) {
  std::vector<float> field(6, -1.0f);
  EXPECT_EQ(read("T2", field.data(), TYPE_REAL, "abc", whole({3, 2})), STATUS_BAD_MEMORY_ORDER);
  EXPECT_EQ(messages(), line("Warning BAD MEMORY ORDER |abc| for |T2| in ext_ncd_read_field "
                             "qmx_io, line" + blanks_then(9, "2625")));
  clear_messages();
  const std::string short_stamp = std::string(kStamps[0]).substr(0, 18);
  // The name carries a trailing blank, which the message trims; the 18-character stamp fails the
  // length check.
  EXPECT_EQ(read("T2 ", field.data(), TYPE_REAL, "XY", whole({3, 2}), short_stamp),
            STATUS_DATE_LENGTH);
  EXPECT_EQ(messages(), line("Warning DATE STRING ERROR |" + short_stamp +
                             "| for |T2| in ext_ncd_read_field qmx_io, line" +
                             blanks_then(9, "2632")));
  clear_messages();
  // An unknown variable gets the library's not-found error with the name appended.
  EXPECT_EQ(read("NOPE", field.data(), TYPE_REAL, "XY", whole({3, 2})), STATUS_NETCDF_ERROR);
  EXPECT_EQ(messages(), line("NetCDF error: NetCDF: Variable not found") +
                            line("NetCDF error in qmx_io, line" + blanks_then(9, "2667") +
                                 "  Varname NOPE"));
  clear_messages();
  // Handle 0 names no slot.
  handle_ = 0;
  EXPECT_EQ(read("T2", field.data(), TYPE_REAL, "XY", whole({3, 2})), STATUS_BAD_HANDLE);
  EXPECT_EQ(messages(), line("Warning Status =" + blanks_then(11, "-14") +
                             "  in ext_ncd_read_field qmx_io, line" + blanks_then(9, "2639")));
  EXPECT_EQ(field, std::vector<float>(6, -1.0f));
}

TEST_F(ReadFieldTest, FileStates) {
  std::vector<float> field(6, -1.0f);
  handle_record& record = handle_table[handle_ - 1];
  // Setting the state directly lets one open serve for each state. A dry run returns OK without
  // touching the field or the first-operation flag.
  record.file_state = FILE_DRY_RUN;
  EXPECT_EQ(read("T2", field.data(), TYPE_REAL, "XY", whole({3, 2})), STATUS_OK);
  EXPECT_EQ(field, std::vector<float>(6, -1.0f));
  EXPECT_TRUE(record.first_operation);
  EXPECT_EQ(messages(), "");
  // A writing or closed file is refused, and each refusal still clears first_operation.
  record.file_state = FILE_WRITING;
  EXPECT_EQ(read("T2", field.data(), TYPE_REAL, "XY", whole({3, 2})), STATUS_READ_WRITE_ONLY);
  EXPECT_EQ(messages(),
            line("Warning READ WRITE ONLY FILE in qmx_io, line" + blanks_then(9, "2656")));
  EXPECT_FALSE(record.first_operation);
  clear_messages();
  record.first_operation = true;
  record.file_state = FILE_CLOSED;
  EXPECT_EQ(read("T2", field.data(), TYPE_REAL, "XY", whole({3, 2})), STATUS_FILE_NOT_OPENED);
  EXPECT_EQ(messages(), line("Warning FILE NOT OPENED in qmx_io, line" + blanks_then(9, "2645")));
  EXPECT_FALSE(record.first_operation);
  // A file opened for update can be read.
  record.file_state = FILE_UPDATING;
  EXPECT_EQ(read("T2", field.data(), TYPE_REAL, "XY", whole({3, 2})), STATUS_OK);
  EXPECT_EQ(field[5], t2_value(1, 3, 2));
}

TEST_F(ReadFieldTest, DomainStartBelowMemoryStartWarnsAndReads) {
  std::vector<float> field(4, -1.0f);
  // Memory runs 2 to 5 and the section 3 to 5 needs 3 values, but HLEV stores only 2, so the read
  // goes past the end.
  const Bounds b{{1}, {2}, {5}, {3}, {5}};
  EXPECT_EQ(read("HLEV", field.data(), TYPE_REAL, "Z", b), STATUS_READ_PAST_EOF);
  clear_messages();
  // The section 4 to 5 takes both stored values; a domain start below the memory start only draws
  // a warning.
  const Bounds fits{{1}, {2}, {5}, {4}, {5}};
  EXPECT_EQ(read("HLEV", field.data(), TYPE_REAL, "Z", fits), STATUS_OK);
  EXPECT_EQ(messages(), line("Warning dim" + blanks_then(13, "1") + "  DomainStart (" +
                             blanks_then(12, "1") + " ) < MemoryStart (" + blanks_then(12, "2") +
                             " ) in qmx_io, line" + blanks_then(9, "2776")));
  // The first stored values land at the section's place.
  EXPECT_EQ(field, (std::vector<float>{-1.0f, -1.0f, 11.0f, 12.0f}));
}

TEST_F(ReadFieldTest, PartialAndTransposedSections) {
  // The first two stored values of x into a section 2..3 of a 4-wide array.
  std::vector<float> field(8, -1.0f);
  // Memory is 4 x 2 and the section is x 2..3, y 1..2, so the first two stored x values of each
  // row land at 0-based positions 1, 2 and 5, 6; the rest stays -1.
  const Bounds part{{1, 1}, {1, 1}, {4, 2}, {2, 1}, {3, 2}};
  EXPECT_EQ(read("T2", field.data(), TYPE_REAL, "XY", part), STATUS_OK);
  EXPECT_EQ(field, (std::vector<float>{-1, t2_value(1, 1, 1), t2_value(1, 2, 1), -1, -1,
                                       t2_value(1, 1, 2), t2_value(1, 2, 2), -1}));
  // "YX": the caller's array is y fastest.
  std::vector<float> yx(6, -1.0f);
  EXPECT_EQ(read("T2", yx.data(), TYPE_REAL, "YX", whole({2, 3})), STATUS_OK);
  for (int x = 1; x <= 3; ++x)
    for (int y = 1; y <= 2; ++y) EXPECT_EQ(yx[(y - 1) + (x - 1) * 2], t2_value(1, x, y));
  // "yx": both file-order letters are lower case, both indices mirrored.
  EXPECT_EQ(read("T2", yx.data(), TYPE_REAL, "yx", whole({2, 3})), STATUS_OK);
  for (int x = 1; x <= 3; ++x)
    for (int y = 1; y <= 2; ++y) {
      // Mirrored over the sections 1..3 and 1..2, x maps to 4 - x and y to 3 - y.
      EXPECT_EQ(yx[(y - 1) + (x - 1) * 2], t2_value(1, 4 - x, 3 - y));
    }
  // A memory order with leading blanks.
  std::vector<float> u(12, -1.0f);
  EXPECT_EQ(read("U", u.data(), TYPE_REAL, "  XYZ", whole({3, 2, 2})), STATUS_OK);
  EXPECT_EQ(u[11], u_value(1, 3, 2, 2));
  EXPECT_EQ(messages(), "");
}

// The value the model file holds at frame 1 for stored indices (i, j, k).
double stored_value(const std::string& name, int i, int j, int k) {
  // Frame-1 formulas; HLEV at frame 1 is 1 * 10 + (i - 1) + 1 = 10 + i.
  if (name == "T2") return t2_value(1, i, j);
  if (name == "NPREC") return nprec_value(1, i, j);
  if (name == "U") return u_value(1, i, j, k);
  if (name == "PINT") return u_value(1, i, j, k) + 0.5f;
  if (name == "W") return w_value(1, i, j, k);
  if (name == "HLEV") return 10 + i;
  // A name without a formula is reported as a test failure.
  ADD_FAILURE() << "no formula for " << name;
  return 0;
}

std::size_t value_bytes(std::int32_t type) {
  // Width of one value in the caller's array: 8 bytes for doubles, and 4 for integers and every
  // other type.
  return type == TYPE_DOUBLE ? sizeof(double) : type == TYPE_INTEGER ? sizeof(std::int32_t)
                                                                     : sizeof(float);
}

// Value n of a caller's array of `type` values, as a double.
double value_at(const std::vector<unsigned char>& raw, std::int32_t type, std::size_t n) {
  // Values are copied out byte by byte instead of reading the vector through a pointer of another
  // type.
  const unsigned char* at = raw.data() + n * value_bytes(type);
  if (type == TYPE_DOUBLE) {
    double d;
    std::memcpy(&d, at, sizeof d);
    return d;
  }
  if (type == TYPE_INTEGER) {
    std::int32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
  }
  float f;
  std::memcpy(&f, at, sizeof f);
  return f;
}

// A caller's array of `count` values of `type`, each -1.
std::vector<unsigned char> array_of_minus_ones(std::int32_t type, std::size_t count) {
  // Each value is -1 in the array's own type, so places the read leaves alone compare as -1.
  std::vector<unsigned char> raw(count * value_bytes(type));
  for (std::size_t n = 0; n < count; ++n) {
    const double d = -1;
    const float f = -1;
    const std::int32_t v = -1;
    const void* from = type == TYPE_DOUBLE ? static_cast<const void*>(&d)
                       : type == TYPE_INTEGER ? static_cast<const void*>(&v)
                                              : static_cast<const void*>(&f);
    std::memcpy(raw.data() + n * value_bytes(type), from, value_bytes(type));
  }
  return raw;
}

// The orders whose letters already stand in file order, in every spelling:
// upper case throughout is the file order itself, and each lower-case
// letter mirrors its dimension across the section (index i of the section
// s1..s2 takes the stored value s1 + s2 - i would take). Each is read into
// the whole caller's array (for a type stored as requested the read may go
// straight into it) and into a section inside a larger array, as values of
// the stored type and converted.
TEST_F(ReadFieldTest, EveryCaseOfTheFileOrderMirrorsItsLowerCaseDimensions) {
  struct Source {
    std::string name;
    std::int32_t type;
    std::vector<std::int32_t> lengths;  // stored, x fastest
  };
  struct Group {
    std::vector<std::string> orders;
    std::vector<Source> sources;
  };
  // 3-D orders read U, W and PINT, 2-D orders T2 and NPREC, and 1-D orders HLEV. PINT, the second
  // T2 and the second HLEV are stored as float but read as double, so they take the converting
  // path.
  const Group groups[] = {
      {{"xyz", "xsz", "xez", "ysz", "yez"},
       {{"U", TYPE_REAL, {3, 2, 2}},
        {"W", TYPE_DOUBLE, {3, 2, 3}},
        {"PINT", TYPE_DOUBLE, {3, 2, 3}}}},
      {{"xy", "xs", "xe", "ys", "ye"},
       {{"T2", TYPE_REAL, {3, 2}}, {"NPREC", TYPE_INTEGER, {3, 2}}, {"T2", TYPE_DOUBLE, {3, 2}}}},
      {{"z", "c"}, {{"HLEV", TYPE_REAL, {2}}, {"HLEV", TYPE_DOUBLE, {2}}}},
  };
  for (const Group& group : groups)
    for (const std::string& letters : group.orders)
      for (unsigned lower = 0; lower < (1u << letters.size()); ++lower)
        for (const Source& source : group.sources)
          for (const bool inside : {false, true}) {
            std::string order = letters;
            std::vector<bool> mirrored(3, false);
            for (std::size_t p = 0; p < letters.size(); ++p) {
              mirrored[p] = (lower >> p) & 1u;
              if (!mirrored[p]) order[p] = static_cast<char>(std::toupper(order[p]));
            }
            SCOPED_TRACE(order + " " + source.name + (inside ? " inside a larger array" : ""));
            // Inside: one value of the caller's array before and after the
            // section in every dimension.
            const std::size_t ndim = source.lengths.size();
            Bounds b = whole(source.lengths);
            // Dimensions beyond the source's rank stay 1..1, so the 3-D index below also covers
            // 1-D and 2-D fields.
            std::vector<std::int32_t> extent(3, 1), first(3, 1), last(3, 1);
            for (std::size_t p = 0; p < ndim; ++p) {
              if (inside) {
                // Inside a larger array, a length-3 dimension gets memory 1..5 and section 2..4.
                b.memory_end[p] = source.lengths[p] + 2;
                b.section_start[p] = 2;
                b.section_end[p] = source.lengths[p] + 1;
              }
              extent[p] = b.memory_end[p];
              first[p] = b.section_start[p];
              last[p] = b.section_end[p];
            }
            const std::size_t count = static_cast<std::size_t>(extent[0]) * extent[1] * extent[2];
            std::vector<unsigned char> field = array_of_minus_ones(source.type, count);
            ASSERT_EQ(read(source.name, field.data(), source.type, order, b), STATUS_OK)
                << messages();
            std::vector<double> expected(count, -1), got(count);
            for (int k = 1; k <= extent[2]; ++k)
              for (int j = 1; j <= extent[1]; ++j)
                for (int i = 1; i <= extent[0]; ++i) {
                  const int at[3] = {i, j, k};
                  int stored[3] = {1, 1, 1};
                  bool in_section = true;
                  for (int p = 0; p < 3; ++p) {
                    in_section = in_section && at[p] >= first[p] && at[p] <= last[p];
                    // The stored index counts from the section's first place, or from its last
                    // when mirrored: with section 2..4, at = 2 takes stored index 1 unmirrored and
                    // 4 - 2 + 1 = 3 mirrored.
                    stored[p] = mirrored[p] ? last[p] - at[p] + 1 : at[p] - first[p] + 1;
                  }
                  const std::size_t n = (i - 1) + (j - 1) * extent[0] +
                                        static_cast<std::size_t>(k - 1) * extent[0] * extent[1];
                  // Places outside the section must keep the -1 they started with.
                  if (in_section) {
                    expected[n] = stored_value(source.name, stored[0], stored[1], stored[2]);
                  }
                  // Every type is widened to double so one comparison serves all sources.
                  got[n] = value_at(field, source.type, n);
                }
            EXPECT_EQ(got, expected);
          }
  EXPECT_EQ(messages(), "");
}

}  // namespace
