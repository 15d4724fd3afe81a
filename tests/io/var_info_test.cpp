// The description of a data variable, and what it refuses.
#include <string>

#include "access_layer_fixture.hpp"
#include "model_fixture.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

// info() calls ext_ncd_get_var_info with outputs filled with sentinel values, so each test can see
// which fields the call set.
class VarInfoTest : public AccessLayerTest {
 protected:
  struct Info {
    // -9 is never a valid result, so a field still at -9 was not written by the call.
    std::int32_t ndim = -9, field_type = -9, status = -9;
    std::string memory_order = std::string(3, ' ');
    std::int32_t start[3] = {-9, -9, -9}, end[3] = {-9, -9, -9};
  };
  // order seeds memory_order because the call replaces only as many characters as the attribute
  // holds. The 8-character tag buffer is filled but never checked.
  Info info(std::int32_t handle, const std::string& name, const std::string& order = "   ") {
    Info i;
    i.memory_order = order;
    std::string tag(8, ' ');
    ext_ncd_get_var_info(handle, name, i.ndim, i.memory_order, tag, i.start, i.end,
                         i.field_type, i.status);
    return i;
  }
};

std::string blanks_then(int blanks, const std::string& number) {
  return std::string(blanks, ' ') + number;
}

TEST_F(VarInfoTest, WellFormedVariables) {
  const std::int32_t handle = open_read(make_file("model.nc", model_cdl()));
  // Trailing blanks in the name still find U. The start values are all 1, and the ends are the
  // dimension lengths in order.
  Info u = info(handle, "U  ");
  EXPECT_EQ(u.status, STATUS_OK);
  EXPECT_EQ(u.ndim, 3);
  EXPECT_EQ(u.memory_order, "XYZ");
  EXPECT_EQ(u.field_type, TYPE_REAL);
  EXPECT_EQ(std::vector<int>(u.start, u.start + 3), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(std::vector<int>(u.end, u.end + 3), (std::vector<int>{3, 2, 2}));

  Info pint = info(handle, "PINT");
  EXPECT_EQ(pint.end[2], 3);
  Info t2 = info(handle, "T2");
  EXPECT_EQ(t2.ndim, 2);
  EXPECT_EQ(t2.memory_order, "XY ");
  EXPECT_EQ(t2.end[1], 2);
  // T2 has two dimensions, so the third entry keeps its sentinel. XTIME has none, so start is left
  // untouched.
  EXPECT_EQ(t2.end[2], -9);
  Info nprec = info(handle, "NPREC");
  EXPECT_EQ(nprec.field_type, TYPE_INTEGER);
  Info w = info(handle, "W");
  EXPECT_EQ(w.field_type, TYPE_DOUBLE);
  Info xtime = info(handle, "XTIME");
  EXPECT_EQ(xtime.ndim, 0);
  EXPECT_EQ(xtime.start[0], -9);
  EXPECT_EQ(messages(), "");
}

// Each variable in this file goes with one refusal or edge case: the netCDF type does not fit its
// FieldType, the memory order is unknown, an attribute is missing or repeated, or the order is too
// long or too short.
const std::string kVariables =
    "netcdf v {\ndimensions:\n  Time = UNLIMITED ;\n  DateStrLen = 19 ;\n  x = 4 ;\n"
    "variables:\n  char Times(Time, DateStrLen) ;\n"
    "  float F(Time) ;\n    F:FieldType = 105 ;\n    F:MemoryOrder = \"0  \" ;\n"
    "  byte B(Time) ;\n    B:FieldType = 104 ;\n    B:MemoryOrder = \"0  \" ;\n"
    "  char C(Time, x) ;\n    C:FieldType = 104 ;\n    C:MemoryOrder = \"Z  \" ;\n"
    "  short S(Time) ;\n    S:FieldType = 104 ;\n    S:MemoryOrder = \"0  \" ;\n"
    "  int I(Time) ;\n    I:FieldType = 104 ;\n    I:MemoryOrder = \"0  \" ;\n"
    "  double D(Time) ;\n    D:FieldType = 104 ;\n    D:MemoryOrder = \"0  \" ;\n"
    "  float ORDER(Time) ;\n    ORDER:FieldType = 104 ;\n    ORDER:MemoryOrder = \"ABC\" ;\n"
    "  float NOTYPE(Time) ;\n    NOTYPE:MemoryOrder = \"0  \" ;\n"
    "  float MANY(Time, x) ;\n    MANY:FieldType = 104, 105, 106 ;\n"
    "    MANY:MemoryOrder = \"Z  \" ;\n"
    "  float LONG(Time, x) ;\n    LONG:FieldType = 104 ;\n"
    "    LONG:MemoryOrder = \"XYZWVUTSRQPONMLK\" ;\n"
    "  float SHORT(Time, x) ;\n    SHORT:FieldType = 104 ;\n    SHORT:MemoryOrder = \"Z\" ;\n"
    "}\n";

// Every refusal leaves ndim at -9. field_type shows whether FieldType was read before the refusal,
// which does not happen for NOTYPE or for the missing variable NONE.
TEST_F(VarInfoTest, Refusals) {
  const std::int32_t handle = open_read(make_file("vars.nc", kVariables));
  struct Case {
    std::string name;
    std::int32_t status, field_type;
    std::string messages;
  };
  const Case cases[] = {
      {"F", STATUS_BAD_DATA_TYPE, 105,
       line("Warning BAD DATA TYPE in qmx_io, line" + blanks_then(9, "3169"))},
      {"B", STATUS_BAD_DATA_TYPE, 104,
       line("Warning BYTE IS BAD DATA TYPE in qmx_io, line" + blanks_then(9, "3146"))},
      {"C", STATUS_BAD_DATA_TYPE, 104,
       line("Warning CHAR IS BAD DATA TYPE in qmx_io, line" + blanks_then(9, "3151"))},
      {"S", STATUS_BAD_DATA_TYPE, 104,
       line("Warning SHORT IS BAD DATA TYPE in qmx_io, line" + blanks_then(9, "3156"))},
      {"I", STATUS_BAD_DATA_TYPE, 104,
       line("Warning BAD DATA TYPE in qmx_io, line" + blanks_then(9, "3162"))},
      {"D", STATUS_BAD_DATA_TYPE, 104,
       line("Warning BAD DATA TYPE in qmx_io, line" + blanks_then(9, "3176"))},
      {"ORDER", STATUS_BAD_MEMORY_ORDER, 104,
       line("Warning BAD MEMORY ORDER ABC in qmx_io, line" + blanks_then(9, "3196"))},
      {"NOTYPE", STATUS_NETCDF_ERROR, -9,
       line("NetCDF error: NetCDF: Attribute not found") +
           line("NetCDF error in qmx_io, line" + blanks_then(9, "3139"))},
      {"NONE", STATUS_NETCDF_ERROR, -9,
       line("NetCDF error: NetCDF: Variable not found") +
           line("NetCDF error in qmx_io, line" + blanks_then(9, "3125"))},
  };
  for (const Case& c : cases) {
    // The messages are cleared for each case, so the comparison sees only that case's output.
    clear_messages();
    const Info i = info(handle, c.name);
    EXPECT_EQ(i.status, c.status) << c.name;
    EXPECT_EQ(i.field_type, c.field_type) << c.name;
    EXPECT_EQ(i.ndim, -9) << c.name;
    EXPECT_EQ(messages(), c.messages) << c.name;
  }
}

TEST_F(VarInfoTest, AttributesLargerThanTheirDestination) {
  const std::int32_t handle = open_read(make_file("vars.nc", kVariables));
  // Several "FieldType" values: the first counts.
  const Info many = info(handle, "MANY");
  // MANY has one dimension besides Time, so ndim is 1 and end[0] is the length of x, 4.
  EXPECT_EQ(many.status, STATUS_OK);
  EXPECT_EQ(many.field_type, TYPE_REAL);
  EXPECT_EQ(many.ndim, 1);
  EXPECT_EQ(many.end[0], 4);

  // A long "MemoryOrder" is cut to the caller's text; the variable has
  // fewer dimensions than "XYZ" names.
  clear_messages();
  const Info long_order = info(handle, "LONG");
  EXPECT_EQ(long_order.memory_order, "XYZ");
  EXPECT_EQ(long_order.ndim, 3);
  // The dimensions are filled in order until the third lookup fails, so end[0] and end[1] hold
  // values and end[2] keeps its sentinel.
  EXPECT_EQ(long_order.status, STATUS_NETCDF_ERROR);
  EXPECT_EQ(long_order.end[0], 4);
  EXPECT_EQ(long_order.end[1], 0);  // the Time dimension, without records
  EXPECT_EQ(long_order.end[2], -9);
  EXPECT_EQ(messages(), line("NetCDF error: NetCDF: Invalid dimension ID or name") +
                            line("NetCDF error in qmx_io, line" + blanks_then(9, "3212")));

  // A short one replaces only the front of the caller's text.
  clear_messages();
  // The seed "  Z" becomes "Z Z", which is refused. Seeding blanks instead gives "Z  ", which is
  // accepted with one dimension.
  const Info short_order = info(handle, "SHORT", "  Z");
  EXPECT_EQ(short_order.memory_order, "Z Z");
  EXPECT_EQ(short_order.status, STATUS_BAD_MEMORY_ORDER);
  EXPECT_EQ(messages(), line("Warning BAD MEMORY ORDER Z Z in qmx_io, line" + blanks_then(9, "3196")));
  EXPECT_EQ(info(handle, "SHORT", "   ").ndim, 1);
}

TEST_F(VarInfoTest, RefusalsByState) {
  const std::string file = make_file("model.nc", model_cdl());
  std::int32_t dry_run = -1, status = -1;
  ext_ncd_open_for_read_begin(file, 0, 0, "", dry_run, status);
  const Info in_dry_run = info(dry_run, "U");
  EXPECT_EQ(in_dry_run.status, STATUS_READ_IN_DRY_RUN);
  EXPECT_EQ(messages(), line("Warning DRYRUN READ in qmx_io, line" + blanks_then(9, "3113")));

  clear_messages();
  // Forcing FILE_WRITING on the dry-run slot reaches the check for write-only files.
  handle_table[dry_run - 1].file_state = FILE_WRITING;
  EXPECT_EQ(info(dry_run, "U").status, STATUS_READ_WRITE_ONLY);
  EXPECT_EQ(messages(),
            line("Warning READ WRITE ONLY FILE in qmx_io, line" + blanks_then(9, "3118")));

  std::int32_t updating = -1;
  ext_ncd_open_for_update(file, 0, 0, "", updating, status);
  // A handle opened for update may still describe its variables.
  EXPECT_EQ(info(updating, "U").status, STATUS_OK);
}

}  // namespace
